// scratch_registry_win.cpp - HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER redirected with
// RegOverridePredefKey.
//
// Each redirection makes a new key under
// HKEY_CURRENT_USER\Software\ZarvoCallerIDTests with a "Machine" and a
// "User" part and points the process's two hives at them; undoing points
// them back at the previous redirection (or the real hives) and deletes the
// key with everything the test wrote. The system itself reads both hives in
// our process too, so what it needs is copied in first: the cryptographic
// providers behind DPAPI (machine) and the regional settings (user).
#include <windows.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/fakes/scratch_registry.h"

namespace zarvo::fakes {
namespace {

constexpr wchar_t kScratchParent[] = L"Software\\ZarvoCallerIDTests";

struct Redirection {
  std::wstring path;  // below HKEY_CURRENT_USER as it was before
  HKEY machine = nullptr;
  HKEY user = nullptr;
};
// Innermost last.
std::vector<Redirection>& Redirections() {
  static std::vector<Redirection> stack;
  return stack;
}

HKEY CreateKey(HKEY parent, const std::wstring& path) {
  HKEY key = nullptr;
  if (::RegCreateKeyExW(parent, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
    throw std::runtime_error("cannot create a scratch registry key");
  return key;
}

// Copies hive\path into scratch\path, when the hive has it.
void CopyTree(HKEY hive, const wchar_t* path, HKEY scratch) {
  HKEY from = nullptr;
  if (::RegOpenKeyExW(hive, path, 0, KEY_READ, &from) != ERROR_SUCCESS) return;
  HKEY to = CreateKey(scratch, path);
  ::RegCopyTreeW(from, nullptr, to);
  ::RegCloseKey(to);
  ::RegCloseKey(from);
}

void Override(const Redirection* r) {
  ::RegOverridePredefKey(HKEY_LOCAL_MACHINE, r != nullptr ? r->machine : nullptr);
  ::RegOverridePredefKey(HKEY_CURRENT_USER, r != nullptr ? r->user : nullptr);
}

}  // namespace

std::function<void()> RedirectMachineRegistry() {
  std::random_device seed;
  std::mt19937_64 random(seed());
  Redirection r;
  r.path = std::wstring(kScratchParent) + L"\\" + std::to_wstring(random());
  r.machine = CreateKey(HKEY_CURRENT_USER, r.path + L"\\Machine");
  r.user = CreateKey(HKEY_CURRENT_USER, r.path + L"\\User");
  CopyTree(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Cryptography", r.machine);
  CopyTree(HKEY_CURRENT_USER, L"Control Panel", r.user);
  Redirections().push_back(r);
  Override(&r);
  return [] {
    auto& stack = Redirections();
    if (stack.empty()) return;
    const Redirection done = stack.back();
    stack.pop_back();
    Override(stack.empty() ? nullptr : &stack.back());
    ::RegCloseKey(done.machine);
    ::RegCloseKey(done.user);
    ::RegDeleteTreeW(HKEY_CURRENT_USER, done.path.c_str());
  };
}

}  // namespace zarvo::fakes
