// data_protection_win_test.cpp - DPAPI in local-machine scope, and the passwords' stored form.
#include <gtest/gtest.h>
// clang-format off
#include <windows.h>
#include <wincrypt.h>
// clang-format on

#include "platform/data_protection.h"
#include "platform/password_protection.h"
#include "tests/fakes/win32/wine.h"

namespace zarvo::platform {
namespace {

// Copies each character of s as one byte, so a test string becomes the byte vector that the
// protection calls take.
std::vector<uint8_t> Bytes(const std::string& s) {
  return {s.begin(), s.end()};
}

// Protecting the same bytes twice must give two different blobs, and each must still open back to
// the same bytes. The input holds a zero byte and 0xFF so nothing in it can pass as a C string.
TEST(DataProtectionWin, RoundTripsAndNeverRepeatsABlob) {
  const std::vector<uint8_t> plain = {'s', '3', 0, 'x', 0xFF};
  const auto first = ProtectData(plain);
  const auto second = ProtectData(plain);
  EXPECT_NE(first, second);  // a fresh salt every time
  EXPECT_EQ(UnprotectData(first), plain);
  EXPECT_EQ(UnprotectData(second), plain);
}

TEST(DataProtectionWin, EmptyDataRoundTrips) {
  if (fakes::RunningUnderWine())
    GTEST_SKIP() << "Wine's CryptProtectData refuses empty data (ERROR_INVALID_DATA)";
  EXPECT_EQ(UnprotectData(ProtectData({})), std::vector<uint8_t>{});
}

// The blob goes straight to CryptUnprotectData with no entropy, no prompt struct and the UI
// forbidden, so success shows ProtectData adds no secret of its own on top of DPAPI.
TEST(DataProtectionWin, BlobsAreMachineScopedDpapiBlobs) {
  const auto blob = ProtectData(Bytes("pw"));
  // Any program on this machine opens it with DPAPI itself, without our code.
  DATA_BLOB in{static_cast<DWORD>(blob.size()), const_cast<BYTE*>(blob.data())};
  DATA_BLOB out{};
  ASSERT_TRUE(::CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr,
                                   CRYPTPROTECT_UI_FORBIDDEN, &out));
  // The plain text comes back in a LocalAlloc buffer owned by the caller, hence the LocalFree
  // below.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out.pbData), out.cbData), "pw");
  ::LocalFree(out.pbData);
}

TEST(DataProtectionWin, RefusesAlteredShortAndForeignBlobs) {
  auto blob = ProtectData(Bytes("password"));
  auto altered = blob;
  // Flipping one bit near the end must make the blob fail to open rather than yield changed plain
  // text.
  altered[altered.size() - 5] ^= 0x40;
  EXPECT_EQ(UnprotectData(altered), std::nullopt);
  // A blob cut to its first ten bytes, an empty vector and bytes with a foreign header all give
  // nullopt rather than an exception.
  EXPECT_EQ(UnprotectData({blob.begin(), blob.begin() + 10}), std::nullopt);
  EXPECT_EQ(UnprotectData({}), std::nullopt);
  EXPECT_EQ(UnprotectData(Bytes("ZDP\x01 a Linux blob")), std::nullopt);
}

// ProtectPassword stores the UTF-8 text as UTF-16LE code units with no trailing zero pair, so five
// characters give ten bytes. UnprotectPassword turns them back into UTF-8 and gives nullopt for
// bytes that are no blob.
TEST(DataProtectionWin, PasswordsAreProtectedAsUtf16WithoutNul) {
  const auto blob = ProtectPassword("رمز-1");
  const auto plain = UnprotectData(blob);
  ASSERT_TRUE(plain.has_value());
  const std::vector<uint8_t> utf16le = {0x31, 0x06, 0x45, 0x06, 0x32, 0x06, '-', 0, '1', 0};
  EXPECT_EQ(*plain, utf16le);
  EXPECT_EQ(UnprotectPassword(blob), "رمز-1");
  EXPECT_EQ(UnprotectPassword(Bytes("not a blob")), std::nullopt);
}

}  // namespace
}  // namespace zarvo::platform
