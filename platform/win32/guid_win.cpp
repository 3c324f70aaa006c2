// guid_win.cpp - GUIDs from CoCreateGuid, written in upper case without braces.
// clang-format off
#include <windows.h>
#include <objbase.h>
// clang-format on

#include <cstdio>
#include <stdexcept>

#include "platform/guid.h"

namespace zarvo::platform {
namespace {

class WindowsGuidGenerator : public GuidGenerator {
 public:
  std::string NewGuidText() override {
    GUID id{};
    if (FAILED(::CoCreateGuid(&id))) throw std::runtime_error("CoCreateGuid failed");
    char text[40];
    // Zero-padded upper-case hex in groups of 8-4-4-4-12 digits; the first two Data4 bytes make
    // the fourth group, the other six the last.
    std::snprintf(text, sizeof text, "%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                  static_cast<unsigned long>(id.Data1), id.Data2, id.Data3, id.Data4[0],
                  id.Data4[1], id.Data4[2], id.Data4[3], id.Data4[4], id.Data4[5], id.Data4[6],
                  id.Data4[7]);
    // Every field has a fixed width, so the text is always 36 characters.
    return std::string(text, 36);
  }
};

}  // namespace

std::shared_ptr<GuidGenerator> SystemGuidGenerator() {
  // Made on the first call; every caller then shares this one generator.
  static const std::shared_ptr<GuidGenerator> generator = std::make_shared<WindowsGuidGenerator>();
  return generator;
}

}  // namespace zarvo::platform
