// system_string.h - the "system wide string" that the device library hands out.
//
// The device library returns its texts in strings that the caller releases.
// On Windows these are BSTRs from the system's allocator (SysAllocStringLen,
// released with SysFreeString), so the library and the service need not
// share a C runtime. On Linux they are NUL-terminated UTF-16 buffers from
// malloc, released with free.
#pragma once

#include <string_view>

namespace zarvo::platform {

// A new system wide string holding `text`; nullptr when out of memory.
char16_t* AllocateSystemWideString(std::u16string_view text);
// Releases a string made by AllocateSystemWideString; nullptr is ignored.
void FreeSystemWideString(char16_t* text);

}  // namespace zarvo::platform
