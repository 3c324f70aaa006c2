// program_resources_win.cpp - the running program's RCDATA resources.
//
// FindResourceW compares names without regard to case, as the resource
// compiler stores them in upper case. The bytes are mapped with the
// program's image and live as long as it does.
#include <windows.h>

#include "platform/program_resources.h"
#include "platform/win32/win32_text.h"

namespace zarvo::platform {
namespace {

class RcDataResources : public ProgramResources {
 public:
  std::optional<std::span<const uint8_t>> Find(std::string_view name) const override {
    const std::wstring wide = win32::Wide(name);
    const HRSRC info = ::FindResourceW(nullptr, wide.c_str(), MAKEINTRESOURCEW(10));  // RT_RCDATA
    if (info == nullptr) return std::nullopt;
    const HGLOBAL loaded = ::LoadResource(nullptr, info);
    const void* bytes = loaded != nullptr ? ::LockResource(loaded) : nullptr;
    if (bytes == nullptr) return std::nullopt;
    return std::span<const uint8_t>(static_cast<const uint8_t*>(bytes),
                                    ::SizeofResource(nullptr, info));
  }
};

}  // namespace

std::unique_ptr<ProgramResources> OwnDataResources() {
  return std::make_unique<RcDataResources>();
}

}  // namespace zarvo::platform
