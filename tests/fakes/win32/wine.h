// wine.h - telling Wine from Windows, for the few checks where Wine differs.
//
// Wine's ntdll exports its version; Windows' does not.
#pragma once

#include <windows.h>

namespace zarvo::fakes {

inline bool RunningUnderWine() {
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace zarvo::fakes
