// memory_registry.cpp - the in-memory settings store.
#include "tests/fakes/memory_registry.h"

#include "common/text/text.h"

namespace zarvo::fakes {

// A handle to one key by its folded name; it holds no key data, so each call looks the key up
// again under the owner's mutex, and a key deleted after opening reads as having no values and
// refuses new ones.
class MemoryKey : public platform::RegistryKey {
 public:
  MemoryKey(MemoryRegistry& owner, std::string folded, bool writable)
      : FOwner(owner), FFolded(std::move(folded)), FWritable(writable) {}

  // Goes through QueryValue, which takes the lock itself; std::mutex is not recursive, so this
  // must not lock first.
  bool ValueExists(const std::string& name) override { return QueryValue(name).has_value(); }

  // Value names compare without regard to ASCII case, and the first match is returned.
  std::optional<platform::RegValue> QueryValue(const std::string& name) override {
    std::lock_guard lock(FOwner.FMutex);
    auto* key = Find();
    if (!key) return std::nullopt;
    for (auto& v : key->values)
      if (text::EqualsIgnoreAsciiCase(v.name, name)) return v.value;
    return std::nullopt;
  }

  // The writable check comes before the lookup, so a read-only handle throws even for a deleted
  // key. A match keeps its first spelling and place: writing "Port" and then "port" leaves one
  // value named "Port". A new name is appended, which keeps the list in the order of first
  // writing.
  void SetValue(const std::string& name, const platform::RegValue& value) override {
    std::lock_guard lock(FOwner.FMutex);
    CheckWritable();
    auto* key = Find();
    if (!key) throw platform::RegistryError("key was deleted");
    for (auto& v : key->values) {
      if (text::EqualsIgnoreAsciiCase(v.name, name)) {
        v.value = value;
        return;
      }
    }
    key->values.push_back({name, value});
  }

  // Removes at most one value; SetValue never stores two names that differ only in case.
  bool DeleteValue(const std::string& name) override {
    std::lock_guard lock(FOwner.FMutex);
    CheckWritable();
    auto* key = Find();
    if (!key) return false;
    for (auto it = key->values.begin(); it != key->values.end(); ++it) {
      if (text::EqualsIgnoreAsciiCase(it->name, name)) {
        key->values.erase(it);
        return true;
      }
    }
    return false;
  }

  std::vector<std::string> ValueNames() override {
    std::lock_guard lock(FOwner.FMutex);
    std::vector<std::string> names;
    if (auto* key = Find())
      for (auto& v : key->values) names.push_back(v.name);
    return names;
  }

  // Scans every key for folded names exactly one level below this one. For "<hive>:software\a",
  // "<hive>:software\a\b" matches but "<hive>:software\a\b\c" does not. The name comes from the
  // stored path, so it keeps the spelling it was created with.
  std::vector<std::string> SubKeyNames() override {
    std::lock_guard lock(FOwner.FMutex);
    std::vector<std::string> names;
    const std::string prefix = FFolded + "\\";
    for (auto& [folded, key] : FOwner.FKeys) {
      if (folded.rfind(prefix, 0) == 0 && folded.find('\\', prefix.size()) == std::string::npos)
        names.push_back(key.path.substr(key.path.rfind('\\') + 1));
    }
    return names;
  }

 private:
  // The pointer stays valid only while the owner's lock is held; DeleteKey may erase the node once
  // it is released.
  MemoryRegistry::Key* Find() {
    auto it = FOwner.FKeys.find(FFolded);
    return it == FOwner.FKeys.end() ? nullptr : &it->second;
  }
  // A handle's own access and the store-wide refusal are both checked on every write.
  void CheckWritable() {
    if (!FWritable) throw platform::RegistryError("Access is denied.", 5);
    if (FOwner.FRefuseWrites) throw platform::RegistryError("Access is denied.", 5);
  }

  MemoryRegistry& FOwner;
  std::string FFolded;
  bool FWritable;
};

// The hive number and the ASCII-lowercased path, so one path under two hives gives two keys and
// "Software\Zarvo" and "SOFTWARE\zarvo" give one.
std::string MemoryRegistry::Fold(platform::RegHive hive, const std::string& path) {
  return std::to_string(static_cast<int>(hive)) + ":" + text::AsciiLower(path);
}

// Any access other than ReadWrite gives a read-only handle. RefuseWrites is checked on each write,
// not here.
std::unique_ptr<platform::RegistryKey> MemoryRegistry::OpenKey(platform::RegHive hive,
                                                               const std::string& path,
                                                               platform::RegAccess access) {
  std::lock_guard lock(FMutex);
  const std::string folded = Fold(hive, path);
  if (!FKeys.count(folded)) return nullptr;
  return std::make_unique<MemoryKey>(*this, folded, access == platform::RegAccess::ReadWrite);
}

bool MemoryRegistry::KeyExists(platform::RegHive hive, const std::string& path) {
  std::lock_guard lock(FMutex);
  return FKeys.count(Fold(hive, path)) > 0;
}

// An existing key opens without a refusal check. A new one registers each missing ancestor under
// the spelling given here: "A\B\C" adds "A", then "A\B", then "A\B\C".
std::unique_ptr<platform::RegistryKey> MemoryRegistry::CreateKey(platform::RegHive hive,
                                                                 const std::string& path) {
  std::lock_guard lock(FMutex);
  const std::string folded = Fold(hive, path);
  if (!FKeys.count(folded)) {
    if (FRefuseWrites) throw platform::RegistryError("Access is denied.", 5);
    // Parents exist implicitly for lookups of subkeys.
    size_t pos = 0;
    while ((pos = path.find('\\', pos)) != std::string::npos) {
      const std::string parent = path.substr(0, pos);
      if (!FKeys.count(Fold(hive, parent))) FKeys[Fold(hive, parent)] = Key{parent, {}};
      // Steps past the backslash just found, so the next search finds the following one.
      ++pos;
    }
    FKeys[folded] = Key{path, {}};
  }
  return std::make_unique<MemoryKey>(*this, folded, true);
}

// Removes the key and every key below it. The backslash in the prefix keeps "a\bc" when "a\b" is
// deleted. Returns true when anything was removed.
bool MemoryRegistry::DeleteKey(platform::RegHive hive, const std::string& path) {
  std::lock_guard lock(FMutex);
  const std::string folded = Fold(hive, path);
  bool found = false;
  for (auto it = FKeys.begin(); it != FKeys.end();) {
    if (it->first == folded || it->first.rfind(folded + "\\", 0) == 0) {
      it = FKeys.erase(it);
      found = true;
    } else {
      ++it;
    }
  }
  return found;
}

void MemoryRegistry::Set(const std::string& path, const std::string& name,
                         const platform::RegValue& value) {
  // Creates the key and its parents under LocalMachine if needed; throws when writes are refused.
  CreateKey(platform::RegHive::LocalMachine, path)->SetValue(name, value);
}

std::optional<platform::RegValue> MemoryRegistry::Get(const std::string& path,
                                                      const std::string& name) {
  // A read-only handle, so a Get works while writes are refused.
  auto key = OpenKey(platform::RegHive::LocalMachine, path, platform::RegAccess::ReadOnly);
  return key ? key->QueryValue(name) : std::nullopt;
}

}  // namespace zarvo::fakes
