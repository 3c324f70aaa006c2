// system_string_posix.cpp - system wide strings as malloc'ed UTF-16 buffers.
#include <cstdlib>
#include <cstring>

#include "platform/system_string.h"

namespace zarvo::platform {

char16_t* AllocateSystemWideString(std::u16string_view text) {
  // Room for the text and a terminating zero; malloc pairs with the free in FreeSystemWideString,
  // and null is returned when allocation fails.
  auto* buffer = static_cast<char16_t*>(std::malloc((text.size() + 1) * sizeof(char16_t)));
  if (buffer == nullptr) return nullptr;
  // Skipped for empty text, whose data() may be null.
  if (!text.empty()) std::memcpy(buffer, text.data(), text.size() * sizeof(char16_t));
  buffer[text.size()] = u'\0';
  return buffer;
}

void FreeSystemWideString(char16_t* text) {
  std::free(text);
}

}  // namespace zarvo::platform
