// memory_registry.h - an in-memory settings store for unit tests.
//
// Behaves like the real store where the portable code can tell: case-
// insensitive key paths and value names, read-only keys refuse writes,
// missing keys open as nullptr. `RefuseWrites` makes every write throw, as
// a store without write access does.
#pragma once

#include <map>
#include <memory>
#include <mutex>

#include "platform/registry.h"

namespace zarvo::fakes {

class MemoryRegistry : public platform::Registry {
 public:
  std::unique_ptr<platform::RegistryKey> OpenKey(platform::RegHive hive, const std::string& path,
                                                 platform::RegAccess access) override;
  bool KeyExists(platform::RegHive hive, const std::string& path) override;
  std::unique_ptr<platform::RegistryKey> CreateKey(platform::RegHive hive,
                                                   const std::string& path) override;
  bool DeleteKey(platform::RegHive hive, const std::string& path) override;

  void RefuseWrites(bool refuse) { FRefuseWrites = refuse; }

  // Shortcuts for tests: HKLM values.
  void Set(const std::string& path, const std::string& name, const platform::RegValue& value);
  std::optional<platform::RegValue> Get(const std::string& path, const std::string& name);

  struct Value {
    std::string name;
    platform::RegValue value;
  };
  struct Key {
    std::string path;
    std::vector<Value> values;
  };

 private:
  friend class MemoryKey;
  static std::string Fold(platform::RegHive hive, const std::string& path);

  std::mutex FMutex;
  std::map<std::string, Key> FKeys;  // by folded hive + path
  bool FRefuseWrites = false;
};

}  // namespace zarvo::fakes
