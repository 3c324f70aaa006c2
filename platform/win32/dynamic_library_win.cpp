// dynamic_library_win.cpp - LoadLibraryW and GetProcAddress.
//
// The library is loaded by its bare file name, so the system's own search
// order applies (the program's folder, then the system folder, and so on),
// which is where the setup puts the device library.
#include <windows.h>

#include "platform/dynamic_library.h"
#include "platform/win32/win32_text.h"

namespace zarvo::platform {
namespace {

class WindowsLibrary : public DynamicLibrary {
 public:
  explicit WindowsLibrary(HMODULE module) : FModule(module) {}
  ~WindowsLibrary() override { ::FreeLibrary(FModule); }
  void* Resolve(const char* name) override {
    return reinterpret_cast<void*>(::GetProcAddress(FModule, name));
  }

 private:
  HMODULE FModule;
};

class WindowsLibraryLoader : public LibraryLoader {
 public:
  std::shared_ptr<DynamicLibrary> Load(const std::string& bare_name) override {
    const HMODULE module = ::LoadLibraryW(win32::Wide(bare_name).c_str());
    if (module == nullptr) return nullptr;
    return std::make_shared<WindowsLibrary>(module);
  }
};

}  // namespace

std::unique_ptr<LibraryLoader> SystemLibraryLoader() {
  return std::make_unique<WindowsLibraryLoader>();
}

}  // namespace zarvo::platform
