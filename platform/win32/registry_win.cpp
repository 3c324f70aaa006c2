// registry_win.cpp - the Windows registry, always in the view of 32-bit programs.
//
// Every open names KEY_WOW64_32KEY, so the service, the setup and zarvo-reg
// see the same keys whether they run as 32-bit programs (as shipped) or not.
// Values pass through as the system stores them: type code and raw bytes.
// A missing key is no error for a reader (OpenKey gives nullptr); a refused
// change throws RegistryError with the system's error number.
#include <windows.h>

#include "platform/registry.h"
#include "platform/win32/win32_text.h"

namespace zarvo::platform {
namespace {

constexpr REGSAM kView = KEY_WOW64_32KEY;

// Maps each named hive to its predefined root handle; RegHive::None gives nullptr, which OpenKey
// turns into no key, CreateKey into a thrown error and DeleteKey into false.
HKEY HiveHandle(RegHive hive) {
  switch (hive) {
    case RegHive::ClassesRoot: return HKEY_CLASSES_ROOT;
    case RegHive::CurrentUser: return HKEY_CURRENT_USER;
    case RegHive::LocalMachine: return HKEY_LOCAL_MACHINE;
    case RegHive::Users: return HKEY_USERS;
    case RegHive::CurrentConfig: return HKEY_CURRENT_CONFIG;
    case RegHive::None: break;
  }
  return nullptr;
}

// Builds "what: system message" and keeps the raw status in the exception; it never returns, which
// lets QueryValue end with it instead of a return statement.
[[noreturn]] void Fail(const std::string& what, LSTATUS status) {
  throw RegistryError(what + ": " + win32::ErrorText(static_cast<DWORD>(status)), status);
}

// Splits "a\b\c" into "a\b" and "c"; the parent of a one-part path is "".
std::pair<std::wstring, std::wstring> ParentAndLeaf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L'\\');
  // A one-part path such as "c" yields the parent "", which RegOpenKeyExW opens as the hive root
  // itself, so DeleteKey can remove a top-level key.
  if (slash == std::wstring::npos) return {L"", path};
  return {path.substr(0, slash), path.substr(slash + 1)};
}

// Converts to UTF-16 and strips leading and trailing backslashes, so "\Software\X\" becomes
// "Software\X"; a path of only backslashes becomes "", which DeleteKey refuses as the hive root.
std::wstring TrimSlashes(const std::string& path) {
  std::wstring wide = win32::Wide(path);
  while (!wide.empty() && wide.front() == L'\\') wide.erase(wide.begin());
  while (!wide.empty() && wide.back() == L'\\') wide.pop_back();
  return wide;
}

class WindowsKey final : public RegistryKey {
 public:
  explicit WindowsKey(HKEY key) : FKey(key) {}
  ~WindowsKey() override { ::RegCloseKey(FKey); }

  // Any failure counts as absent, not only a missing value, since only ERROR_SUCCESS answers true.
  bool ValueExists(const std::string& name) override {
    const LSTATUS s =
        ::RegQueryValueExW(FKey, win32::Wide(name).c_str(), nullptr, nullptr, nullptr, nullptr);
    return s == ERROR_SUCCESS;
  }

  // Asks first for type and size only, then reads into a buffer of that size; a missing value or a
  // deleted key gives nullopt, and after eight rounds of ERROR_MORE_DATA the last status is
  // thrown.
  std::optional<RegValue> QueryValue(const std::string& name) override {
    const std::wstring wide = win32::Wide(name);
    DWORD type = 0;
    DWORD size = 0;
    LSTATUS s = ::RegQueryValueExW(FKey, wide.c_str(), nullptr, &type, nullptr, &size);
    for (int attempt = 0; attempt < 8; ++attempt) {
      if (s == ERROR_FILE_NOT_FOUND || s == ERROR_KEY_DELETED) return std::nullopt;
      if (s != ERROR_SUCCESS && s != ERROR_MORE_DATA)
        Fail("cannot read the value '" + name + "'", s);
      RegValue value;
      value.data.resize(size);
      // A value that grows between the two calls answers ERROR_MORE_DATA
      // with its new size; ask again.
      BYTE dummy = 0;
      s = ::RegQueryValueExW(FKey, wide.c_str(), nullptr, &type,
                             size != 0 ? value.data.data() : &dummy, &size);
      if (s == ERROR_SUCCESS) {
        // The bytes actually stored may be fewer than the buffer if the value shrank, so the
        // buffer is cut to match.
        value.data.resize(size);
        value.type = static_cast<RegType>(type);
        return value;
      }
    }
    Fail("cannot read the value '" + name + "'", s);
  }

  void SetValue(const std::string& name, const RegValue& value) override {
    // An empty vector may give a null data pointer; this byte with a length of 0 passes a valid
    // address and writes an empty value of the given type.
    static const BYTE kNoData = 0;
    const LSTATUS s = ::RegSetValueExW(
        FKey, win32::Wide(name).c_str(), 0, static_cast<DWORD>(value.type),
        value.data.empty() ? &kNoData : value.data.data(), static_cast<DWORD>(value.data.size()));
    if (s != ERROR_SUCCESS) Fail("cannot set the value '" + name + "'", s);
  }

  bool DeleteValue(const std::string& name) override {
    const LSTATUS s = ::RegDeleteValueW(FKey, win32::Wide(name).c_str());
    if (s == ERROR_FILE_NOT_FOUND) return false;
    if (s != ERROR_SUCCESS) Fail("cannot delete the value '" + name + "'", s);
    return true;
  }

  std::vector<std::string> ValueNames() override {
    std::vector<std::string> names;
    std::wstring buffer(256, L'\0');
    // The index advances only after a name is read, so a too-small buffer retries the same index
    // after doubling: 256, 512, up to 32768 characters, then ERROR_MORE_DATA is thrown.
    for (DWORD index = 0;;) {
      DWORD length = static_cast<DWORD>(buffer.size());
      const LSTATUS s =
          ::RegEnumValueW(FKey, index, buffer.data(), &length, nullptr, nullptr, nullptr, nullptr);
      if (s == ERROR_NO_MORE_ITEMS || s == ERROR_KEY_DELETED) break;
      if (s == ERROR_MORE_DATA && buffer.size() < 32768) {
        buffer.resize(buffer.size() * 2);  // value names reach 16383 characters
        continue;
      }
      if (s != ERROR_SUCCESS) Fail("cannot list the values", s);
      names.push_back(win32::Utf8(std::wstring_view(buffer.data(), length)));
      ++index;
    }
    return names;
  }

  std::vector<std::string> SubKeyNames() override {
    std::vector<std::string> names;
    wchar_t buffer[256];  // key names are at most 255 characters
    for (DWORD index = 0;; ++index) {
      DWORD length = 256;
      const LSTATUS s =
          ::RegEnumKeyExW(FKey, index, buffer, &length, nullptr, nullptr, nullptr, nullptr);
      if (s == ERROR_NO_MORE_ITEMS || s == ERROR_KEY_DELETED) break;
      if (s != ERROR_SUCCESS) Fail("cannot list the subkeys", s);
      names.push_back(win32::Utf8(std::wstring_view(buffer, length)));
    }
    return names;
  }

 private:
  HKEY FKey;
};

class WindowsRegistry final : public Registry {
 public:
  // Any failure to open, whether the key is missing or access is refused, returns nullptr;
  // read-only asks KEY_READ, anything else KEY_READ with KEY_WRITE.
  std::unique_ptr<RegistryKey> OpenKey(RegHive hive, const std::string& path,
                                       RegAccess access) override {
    const HKEY root = HiveHandle(hive);
    if (root == nullptr) return nullptr;
    const REGSAM rights = access == RegAccess::ReadOnly ? KEY_READ : KEY_READ | KEY_WRITE;
    HKEY key = nullptr;
    if (::RegOpenKeyExW(root, TrimSlashes(path).c_str(), 0, rights | kView, &key) != ERROR_SUCCESS)
      return nullptr;
    return std::make_unique<WindowsKey>(key);
  }

  bool KeyExists(RegHive hive, const std::string& path) override {
    // The key is closed at once; a key that exists but cannot be read also counts as absent here.
    return OpenKey(hive, path, RegAccess::ReadOnly) != nullptr;
  }

  // Opens the key or creates it along with any missing parents, always with read and write access;
  // every failure throws.
  std::unique_ptr<RegistryKey> CreateKey(RegHive hive, const std::string& path) override {
    const HKEY root = HiveHandle(hive);
    if (root == nullptr) throw RegistryError("no such hive", ERROR_INVALID_PARAMETER);
    HKEY key = nullptr;
    const LSTATUS s =
        ::RegCreateKeyExW(root, TrimSlashes(path).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                          KEY_READ | KEY_WRITE | kView, nullptr, &key, nullptr);
    if (s != ERROR_SUCCESS) Fail("cannot create the key '" + path + "'", s);
    return std::make_unique<WindowsKey>(key);
  }

  // For "a\b\c" the parent "a\b" is opened with DELETE rights and RegDeleteTreeW removes "c" with
  // all its subkeys and values; a missing parent or leaf answers false.
  bool DeleteKey(RegHive hive, const std::string& path) override {
    const HKEY root = HiveHandle(hive);
    if (root == nullptr) return false;
    const std::wstring wide = TrimSlashes(path);
    if (wide.empty())
      throw RegistryError("a hive's root key cannot be deleted", ERROR_ACCESS_DENIED);
    const auto [parent_path, leaf] = ParentAndLeaf(wide);
    HKEY parent = nullptr;
    LSTATUS s = ::RegOpenKeyExW(root, parent_path.c_str(), 0, KEY_READ | KEY_WRITE | DELETE | kView,
                                &parent);
    if (s == ERROR_FILE_NOT_FOUND) return false;
    if (s != ERROR_SUCCESS) Fail("cannot delete the key '" + path + "'", s);
    // The parent is closed before the status is checked, so a throw from Fail leaves no handle
    // open.
    s = ::RegDeleteTreeW(parent, leaf.c_str());
    ::RegCloseKey(parent);
    if (s == ERROR_FILE_NOT_FOUND) return false;
    if (s != ERROR_SUCCESS) Fail("cannot delete the key '" + path + "'", s);
    return true;
  }
};

}  // namespace

std::unique_ptr<Registry> OpenMachineRegistry() {
  return std::make_unique<WindowsRegistry>();
}

}  // namespace zarvo::platform
