// regfile_fuzzer.cpp - libFuzzer target: the .reg settings file reader.
//
// The input is written to a file and read with ParseRegFile, which decodes
// the UTF-16 and UTF-8 byte-order marks and the system code page; every
// value is then shown as the settings form shows it and written to an
// in-memory store, which decodes the hexadecimal kinds, and read back.
// Passwords are protected with a machine key, so the key lives in a
// temporary root made for the run.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/registry.h"
#include "setup/regfile/reg_file.h"
#include "tests/fakes/memory_registry.h"

namespace {

std::string& InputPath() {
  static std::string path;
  return path;
}

void RemoveRoot() {
  std::error_code ignored;
  std::filesystem::remove_all(std::filesystem::path(InputPath()).parent_path(), ignored);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string folder = (std::filesystem::temp_directory_path() / "zarvo-regfile-fuzz-XXXXXX");
  if (mkdtemp(folder.data()) == nullptr) {
    std::perror("regfile_fuzzer: mkdtemp");
    std::abort();
  }
  setenv("ZARVO_ROOT", folder.c_str(), 1);
  InputPath() = folder + "/input.reg";
  std::atexit(RemoveRoot);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    std::ofstream out(InputPath(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  using namespace zarvo;
  setup::TRegKeyList sections;
  try {
    sections = setup::ParseRegFile(InputPath());
  } catch (const setup::EConvertError&) {
    return 0;  // a bad number ends the read, by design
  }
  for (const auto& section : sections) {
    for (int i = 0; i < section->Count(); ++i) {
      setup::TRegValueType type = setup::rvtNone;
      const std::string name = section->GetKeyNameByIndex(i);
      section->GetValueByKeyEx(name, type);
      if (type == setup::rvtNone) std::abort();  // a listed value that cannot be found
    }
    setup::RootKeyFromPath(section->RegistryPath());
    setup::SubKeyFromPath(section->RegistryPath());
  }
  fakes::MemoryRegistry registry;
  try {
    setup::WriteKeyList(sections, registry);
  } catch (const platform::RegistryError&) {
    return 0;
  }
  for (const auto& section : sections) {
    const auto hive = setup::RootKeyFromPath(section->RegistryPath());
    if (hive == platform::RegHive::None) continue;
    auto key = registry.OpenKey(hive, setup::SubKeyFromPath(section->RegistryPath()),
                                platform::RegAccess::ReadOnly);
    if (!key) continue;
    for (int i = 0; i < section->Count(); ++i) {
      const auto value = key->QueryValue(section->GetKeyNameByIndex(i));
      if (!value) continue;
      if (value->type == platform::RegType::MultiSz)
        platform::MultiStringFromValueData(value->data);
      else
        platform::StringFromValueData(value->data);
    }
  }
  return 0;
}
