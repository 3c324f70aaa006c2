// data_protection_win.cpp - DPAPI in local-machine scope.
//
// A blob made here opens for any account on this machine and on no other
// machine; no user interface may ever appear (the service has no desktop).
// The clear bytes that DPAPI hands back are wiped before they are freed.
// clang-format off
#include <windows.h>
#include <wincrypt.h>
// clang-format on

#include <cstring>

#include "platform/data_protection.h"
#include "platform/win32/win32_text.h"

namespace zarvo::platform {
namespace {

DATA_BLOB BlobOf(const std::vector<uint8_t>& bytes) {
  DATA_BLOB blob{};
  blob.cbData = static_cast<DWORD>(bytes.size());
  blob.pbData = const_cast<BYTE*>(bytes.data());
  return blob;
}

}  // namespace

std::vector<uint8_t> ProtectData(const std::vector<uint8_t>& plain) {
  DATA_BLOB in = BlobOf(plain);
  DATA_BLOB out{};
  if (!::CryptProtectData(&in, L"", nullptr, nullptr, nullptr,
                          CRYPTPROTECT_LOCAL_MACHINE | CRYPTPROTECT_UI_FORBIDDEN, &out))
    throw DataProtectionError("CryptProtectData failed: " + win32::ErrorText(::GetLastError()));
  std::vector<uint8_t> blob(out.pbData, out.pbData + out.cbData);
  ::LocalFree(out.pbData);
  return blob;
}

std::optional<std::vector<uint8_t>> UnprotectData(const std::vector<uint8_t>& blob) {
  if (blob.empty()) return std::nullopt;
  DATA_BLOB in = BlobOf(blob);
  DATA_BLOB out{};
  if (!::CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                            &out))
    return std::nullopt;
  std::vector<uint8_t> plain(out.pbData, out.pbData + out.cbData);
  ::SecureZeroMemory(out.pbData, out.cbData);
  ::LocalFree(out.pbData);
  return plain;
}

}  // namespace zarvo::platform
