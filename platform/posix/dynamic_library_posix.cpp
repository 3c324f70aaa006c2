// dynamic_library_posix.cpp - dlopen/dlsym with the Windows bare names.
//
// "Foo.dll" maps to "libFoo.so", looked up first in the system folder under
// ZARVO_ROOT, then beside the running executable, then by the loader's own
// search.
#include <dlfcn.h>

#include <cctype>

#include "platform/dynamic_library.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/program_location.h"

namespace zarvo::platform {
namespace {

class PosixLibrary : public DynamicLibrary {
 public:
  explicit PosixLibrary(void* handle) : FHandle(handle) {}
  // The handle closes with this object, so pointers from Resolve are usable only while it lives.
  ~PosixLibrary() override { ::dlclose(FHandle); }
  void* Resolve(const char* name) override { return ::dlsym(FHandle, name); }

 private:
  void* FHandle;
};

// Drops a trailing .dll in any letter case and adds lib and .so, e.g. "Foo.DLL" gives "libFoo.so".
// A name without that ending, or exactly ".dll", only gets the prefix and suffix.
std::string SharedObjectName(const std::string& bare_name) {
  std::string stem = bare_name;
  const std::string dll = ".dll";
  if (stem.size() > dll.size()) {
    std::string tail = stem.substr(stem.size() - dll.size());
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (tail == dll) stem.resize(stem.size() - dll.size());
  }
  return "lib" + stem + ".so";
}

class PosixLibraryLoader : public LibraryLoader {
 public:
  std::shared_ptr<DynamicLibrary> Load(const std::string& bare_name) override {
    const std::string file = SharedObjectName(bare_name);
    // A folder is tried only when it is set and holds the file. A file that exists but fails to
    // load falls through to the next folder.
    for (const std::string& folder : {SystemFolder(), ProgramFolder()}) {
      const std::string path = JoinPath(folder, file);
      if (folder.empty() || !FileExists(path)) continue;
      if (void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
        return std::make_shared<PosixLibrary>(handle);
    }
    // Last comes the bare file name, which dlopen resolves through its own search path.
    if (void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL))
      return std::make_shared<PosixLibrary>(handle);
    return nullptr;
  }
};

}  // namespace

std::unique_ptr<LibraryLoader> SystemLibraryLoader() {
  return std::make_unique<PosixLibraryLoader>();
}

}  // namespace zarvo::platform
