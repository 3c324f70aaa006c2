// dynamic_library.h - loading a library at run time and finding its entry
// points by name.
#pragma once

#include <memory>
#include <string>

namespace zarvo::platform {

class DynamicLibrary {
 public:
  // Releasing the object unloads the library.
  virtual ~DynamicLibrary() = default;
  // The entry point's address, or nullptr when the library lacks it.
  virtual void* Resolve(const char* name) = 0;
};

class LibraryLoader {
 public:
  virtual ~LibraryLoader() = default;
  // Loads by bare Windows file name ("DllZarvoCaller.dll"); the platform
  // maps it to its own file and search order. nullptr when it won't load.
  virtual std::shared_ptr<DynamicLibrary> Load(const std::string& bare_name) = 0;
};

std::unique_ptr<LibraryLoader> SystemLibraryLoader();

}  // namespace zarvo::platform
