// registry_win_test.cpp - the Windows registry behind the settings store interface.
//
// Runs in a scratch machine hive (TempRoot), so the keys are the test's own.
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/registry.h"
#include "tests/fakes/registry_listing_order.h"
#include "tests/fakes/temp_root.h"

namespace zarvo::platform {
namespace {

// The key starts absent in each test, as the read-only open test checks before creating it.
const std::string kPath = "Software\\OrvelleTamsk\\ZarvoCallerID\\v1";

// FRoot is declared before FRegistry, so it is constructed before OpenMachineRegistry runs and
// destroyed after the registry.
class RegistryWin : public ::testing::Test {
 protected:
  fakes::TempRoot FRoot;
  std::unique_ptr<Registry> FRegistry = OpenMachineRegistry();
};

// One value of each type is written through a handle that is then closed. The values are read back
// through a fresh read-only open, and type and data bytes must match what the Make functions
// built, down to an empty binary value.
TEST_F(RegistryWin, ValuesKeepTheirTypeAndBytesAsTheSystemStoresThem) {
  const std::vector<std::pair<std::string, RegValue>> values = {
      {"Text", MakeStringValue("Zarvo ✓")},
      {"Expand", MakeStringValue("%SystemRoot%\\x", RegType::ExpandSz)},
      {"Number", MakeDWordValue(0xFFFFFFFE)},
      {"Big", MakeQWordValue(0x0102030405060708ull)},
      {"Blob", MakeBinaryValue({0, 1, 2, 0xFF})},
      {"Empty", MakeBinaryValue({})},
      {"List", MakeMultiStringValue({"a", "bc"})},
  };
  {
    // The inner scope ends the writing handle before the read-only open.
    auto key = FRegistry->CreateKey(RegHive::LocalMachine, kPath);
    for (const auto& [name, value] : values) key->SetValue(name, value);
  }
  auto key = FRegistry->OpenKey(RegHive::LocalMachine, kPath, RegAccess::ReadOnly);
  ASSERT_NE(key, nullptr);
  for (const auto& [name, value] : values) {
    const auto read = key->QueryValue(name);
    ASSERT_TRUE(read.has_value()) << name;
    EXPECT_EQ(read->type, value.type) << name;
    EXPECT_EQ(read->data, value.data) << name;
  }
  // What the system itself reports: REG_SZ sizes count the UTF-16 NUL.
  HKEY raw = nullptr;
  // KEY_WOW64_32KEY opens the same view the store uses, as the last test checks.
  ASSERT_EQ(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\OrvelleTamsk\\ZarvoCallerID\\v1", 0,
                            KEY_READ | KEY_WOW64_32KEY, &raw),
            ERROR_SUCCESS);
  DWORD type = 0, size = 0;
  EXPECT_EQ(::RegQueryValueExW(raw, L"Text", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  // "Zarvo ✓" is seven UTF-16 units; with the terminating NUL that makes eight units of two bytes,
  // so 16.
  EXPECT_EQ(size, (7u + 1u) * 2u);
  ::RegCloseKey(raw);
  // A missing value is nullopt, not an exception, and the next line's lookup matches "number" to
  // "Number" because value names ignore case.
  EXPECT_EQ(key->QueryValue("Missing"), std::nullopt);
  EXPECT_FALSE(key->ValueExists("Missing"));
  EXPECT_TRUE(key->ValueExists("number"));  // names ignore case
}

// Before any create, a read-only open returns nullptr and creates nothing, not even the parent
// key.
TEST_F(RegistryWin, ReadOnlyOpensRefuseChangesAndNeverCreate) {
  EXPECT_EQ(FRegistry->OpenKey(RegHive::LocalMachine, kPath, RegAccess::ReadOnly), nullptr);
  EXPECT_FALSE(FRegistry->KeyExists(RegHive::LocalMachine, "Software\\OrvelleTamsk"));
  FRegistry->CreateKey(RegHive::LocalMachine, kPath)->SetValue("Port", MakeDWordValue(1));
  auto key = FRegistry->OpenKey(RegHive::LocalMachine, kPath, RegAccess::ReadOnly);
  ASSERT_NE(key, nullptr);
  try {
    key->SetValue("Port", MakeDWordValue(2));
    FAIL() << "a read-only key took a change";
  } catch (const RegistryError& e) {
    // The set reaches the system and fails there, so the RegistryError carries the system's
    // ERROR_ACCESS_DENIED; the delete fails the same way, and the value stays 1.
    EXPECT_EQ(e.code(), ERROR_ACCESS_DENIED);
  }
  EXPECT_THROW(key->DeleteValue("Port"), RegistryError);
  EXPECT_EQ(key->QueryValue("Port")->data, MakeDWordValue(1).data);
}

TEST_F(RegistryWin, KeysAndValuesAreListedAndDeletedWithTheirSubtrees) {
  {
    auto key = FRegistry->CreateKey(RegHive::LocalMachine, kPath + "\\Deep\\Deeper");
    key->SetValue("x", MakeStringValue("1"));
  }
  auto key = FRegistry->CreateKey(RegHive::LocalMachine, kPath);
  for (const char* name : {"Port", "CallLogBaseURL", "Alpha"})
    key->SetValue(name, MakeStringValue(name));
  // ValueNames returns the names in the system's own listing order, so the expected list is
  // reordered by InRegistryListingOrder rather than written out by hand.
  EXPECT_EQ(key->ValueNames(), fakes::InRegistryListingOrder({"Port", "CallLogBaseURL", "Alpha"}));
  // Only direct children are listed, so Deeper does not appear.
  EXPECT_EQ(key->SubKeyNames(), std::vector<std::string>{"Deep"});
  // DeleteValue matches names without case and returns false once the value is gone.
  EXPECT_TRUE(key->DeleteValue("port"));
  EXPECT_FALSE(key->DeleteValue("Port"));

  // DeleteKey removes the key with its whole subtree, leaves the parent, and returns false for a
  // key already gone; an empty path throws instead.
  EXPECT_TRUE(FRegistry->DeleteKey(RegHive::LocalMachine, kPath));
  EXPECT_FALSE(FRegistry->KeyExists(RegHive::LocalMachine, kPath + "\\Deep"));
  EXPECT_TRUE(FRegistry->KeyExists(RegHive::LocalMachine, "Software\\OrvelleTamsk\\ZarvoCallerID"));
  EXPECT_FALSE(FRegistry->DeleteKey(RegHive::LocalMachine, kPath));
  // The open handle now points at a deleted key: reads find nothing,
  // writes are refused.
  EXPECT_EQ(key->QueryValue("Alpha"), std::nullopt);
  EXPECT_THROW(key->SetValue("Alpha", MakeStringValue("again")), RegistryError);
  EXPECT_THROW(FRegistry->DeleteKey(RegHive::LocalMachine, ""), RegistryError);
}

// A value written through the store must be found by a raw open in the 32-bit view.
TEST_F(RegistryWin, EveryOpenUsesTheViewOf32BitPrograms) {
  FRegistry->CreateKey(RegHive::LocalMachine, kPath)->SetValue("Port", MakeDWordValue(7));
  // Opened in the 32-bit view by hand, the key is there with our value; on
  // 64-bit Windows the 64-bit view would not have it.
  HKEY raw = nullptr;
  ASSERT_EQ(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\OrvelleTamsk\\ZarvoCallerID\\v1", 0,
                            KEY_READ | KEY_WOW64_32KEY, &raw),
            ERROR_SUCCESS);
  // size starts at sizeof value, so RegQueryValueExW knows the buffer holds four bytes.
  DWORD value = 0, size = sizeof value;
  EXPECT_EQ(
      ::RegQueryValueExW(raw, L"Port", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
      ERROR_SUCCESS);
  EXPECT_EQ(value, 7u);
  ::RegCloseKey(raw);
}

}  // namespace
}  // namespace zarvo::platform
