// system_string_win.cpp - system wide strings as BSTRs.
//
// SysAllocStringLen and SysFreeString use the system's own allocator, so a
// string made in the device library is released correctly by the service.
// clang-format off
#include <windows.h>
#include <oleauto.h>
// clang-format on

#include "platform/system_string.h"

namespace zarvo::platform {

char16_t* AllocateSystemWideString(std::u16string_view text) {
  const BSTR s = ::SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()),
                                     static_cast<UINT>(text.size()));
  return reinterpret_cast<char16_t*>(s);
}

void FreeSystemWideString(char16_t* text) {
  if (text != nullptr) ::SysFreeString(reinterpret_cast<BSTR>(text));
}

}  // namespace zarvo::platform
