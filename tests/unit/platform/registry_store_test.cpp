// registry_store_test.cpp - the SQLite settings store, against a real file in a temporary root.
//
// Covers the Windows data forms and sizes, case-insensitive names that keep
// their first spelling, read-only opens that never create anything, key and
// value deletion, a second process writing while this one reads, a damaged
// file, and a reader without write access.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>

#include "platform/paths.h"
#include "platform/registry.h"
#include "tests/fakes/temp_root.h"

namespace zarvo::platform {
namespace {

namespace fs = std::filesystem;

const std::string kSettingsPath = "Software\\OrvelleTamsk\\ZarvoCallerID\\v1";

class RegistryStore : public ::testing::Test {
 protected:
  std::set<std::string> StateFiles() const {
    std::set<std::string> names;
    if (fs::exists(StateFolder()))
      for (const auto& entry : fs::directory_iterator(StateFolder()))
        names.insert(entry.path().filename().string());
    return names;
  }

  fakes::TempRoot FRoot;
  std::unique_ptr<Registry> FRegistry = OpenMachineRegistry();
};

TEST_F(RegistryStore, ValuesRoundTripWithTheirWindowsTypesAndSizes) {
  struct Case {
    std::string name;
    RegValue value;
    size_t windows_size;
  };
  const std::vector<Case> cases = {
      {"PortText", MakeStringValue("13647"), 12},  // 5 UTF-16 units + NUL
      {"One", MakeStringValue("1"), 4},
      {"Empty", MakeStringValue(""), 2},
      {"Persian", MakeStringValue("\u0633\u0644\u0627\u0645"), 10},
      {"Expand", MakeStringValue("%SystemRoot%\\x", RegType::ExpandSz), 30},
      {"Multi", MakeMultiStringValue({"a", "bc"}), 12},  // a NUL bc NUL NUL
      {"Port", MakeDWordValue(13647), 4},
      {"Big", MakeQWordValue(0x1122334455667788ull), 8},
      {"Blob", MakeBinaryValue({0x00, 0xAB, 0xFF}), 3},
      {"NoBytes", MakeBinaryValue({}), 0},
      {"Nothing", RegValue{RegType::None, {}}, 0},
  };
  {
    auto key = FRegistry->CreateKey(RegHive::LocalMachine, kSettingsPath);
    for (const auto& c : cases) key->SetValue(c.name, c.value);
  }
  // A fresh store object, read-only, as the service reads.
  auto reader = OpenMachineRegistry();
  auto key = reader->OpenKey(RegHive::LocalMachine, kSettingsPath, RegAccess::ReadOnly);
  ASSERT_NE(key, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto read = key->QueryValue(c.name);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->type, c.value.type);
    EXPECT_EQ(read->data, c.value.data);
    EXPECT_EQ(read->data.size(), c.windows_size);
  }
  EXPECT_EQ(StringFromValueData(key->QueryValue("PortText")->data), "13647");
  EXPECT_EQ(StringFromValueData(key->QueryValue("Persian")->data), "\u0633\u0644\u0627\u0645");
  EXPECT_EQ(MultiStringFromValueData(key->QueryValue("Multi")->data),
            (std::vector<std::string>{"a", "bc"}));
  EXPECT_FALSE(key->QueryValue("Missing").has_value());
  EXPECT_FALSE(key->ValueExists("Missing"));
  EXPECT_TRUE(key->ValueExists("NoBytes"));
}

TEST_F(RegistryStore, NamesIgnoreCaseAndKeepTheirFirstSpelling) {
  FRegistry->CreateKey(RegHive::LocalMachine, kSettingsPath);
  auto again =
      FRegistry->CreateKey(RegHive::LocalMachine, "SOFTWARE\\orvelletamsk\\ZARVOCALLERID\\V1");
  again->SetValue("Port", MakeDWordValue(1));
  again->SetValue("PORT", MakeDWordValue(2));
  again->SetValue("CallLogBaseURL", MakeStringValue("u"));

  auto software = FRegistry->OpenKey(RegHive::LocalMachine, "software", RegAccess::ReadOnly);
  ASSERT_NE(software, nullptr);
  EXPECT_EQ(software->SubKeyNames(), std::vector<std::string>{"OrvelleTamsk"});
  auto key = FRegistry->OpenKey(RegHive::LocalMachine, "sOfTwArE\\OrvelleTamsk\\zarvocallerid\\v1",
                                RegAccess::ReadOnly);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->ValueNames(), (std::vector<std::string>{"Port", "CallLogBaseURL"}));
  EXPECT_EQ(key->QueryValue("port")->data, MakeDWordValue(2).data);
  EXPECT_TRUE(key->ValueExists("calllogbaseurl"));

  // Letters beyond ASCII fold too.
  FRegistry->CreateKey(RegHive::LocalMachine, "Software\\\u00c4rger\\\u0394elta")
      ->SetValue("\u00dcber", MakeDWordValue(7));
  auto folded = FRegistry->OpenKey(RegHive::LocalMachine, "SOFTWARE\\\u00e4RGER\\\u03b4ELTA",
                                   RegAccess::ReadOnly);
  ASSERT_NE(folded, nullptr);
  EXPECT_TRUE(folded->ValueExists("\u00fcBER"));
  EXPECT_EQ(folded->ValueNames(), std::vector<std::string>{"\u00dcber"});
}

TEST_F(RegistryStore, ValueNamesKeepFirstWrittenOrder) {
  auto key = FRegistry->CreateKey(RegHive::LocalMachine, "K");
  for (const char* name : {"B", "A", "", "C"}) key->SetValue(name, MakeDWordValue(0));
  key->SetValue("b", MakeStringValue("overwritten in place"));
  EXPECT_EQ(key->ValueNames(), (std::vector<std::string>{"B", "A", "", "C"}));
  EXPECT_TRUE(key->DeleteValue("a"));
  key->SetValue("A", MakeDWordValue(1));
  EXPECT_EQ(key->ValueNames(), (std::vector<std::string>{"B", "", "C", "A"}));
  EXPECT_EQ(key->QueryValue("B")->type, RegType::Sz);
}

TEST_F(RegistryStore, CreateKeyMakesMissingParentsPerHive) {
  FRegistry->CreateKey(RegHive::LocalMachine, "A\\B\\C\\");
  EXPECT_TRUE(FRegistry->KeyExists(RegHive::LocalMachine, "A"));
  EXPECT_TRUE(FRegistry->KeyExists(RegHive::LocalMachine, "a\\b"));
  EXPECT_TRUE(FRegistry->KeyExists(RegHive::LocalMachine, "A\\B\\C"));
  EXPECT_FALSE(FRegistry->KeyExists(RegHive::CurrentUser, "A"));
  auto hive_root = FRegistry->OpenKey(RegHive::LocalMachine, "", RegAccess::ReadOnly);
  ASSERT_NE(hive_root, nullptr);
  EXPECT_EQ(hive_root->SubKeyNames(), std::vector<std::string>{"A"});

  for (const char* bad : {"\\A", "A\\\\B", "A\\\\"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(FRegistry->CreateKey(RegHive::LocalMachine, bad), RegistryError);
    EXPECT_EQ(FRegistry->OpenKey(RegHive::LocalMachine, bad, RegAccess::ReadOnly), nullptr);
  }
  EXPECT_THROW(FRegistry->CreateKey(RegHive::LocalMachine, std::string(256, 'k')), RegistryError);
  EXPECT_THROW(FRegistry->CreateKey(RegHive::None, "A"), RegistryError);
}

TEST_F(RegistryStore, FolderAndFileModesLetOtherUsersRead) {
  const mode_t old_mask = ::umask(077);
  FRegistry->CreateKey(RegHive::LocalMachine, "A");
  ::umask(old_mask);
  struct stat st {};
  ASSERT_EQ(::stat(StateFolder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  ASSERT_EQ(::stat(RegistryFile().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(RegistryStore, ReadOnlyOpensNeverCreateAnything) {
  EXPECT_EQ(FRegistry->OpenKey(RegHive::LocalMachine, kSettingsPath, RegAccess::ReadOnly), nullptr);
  EXPECT_EQ(FRegistry->OpenKey(RegHive::LocalMachine, kSettingsPath, RegAccess::ReadWrite),
            nullptr);
  EXPECT_EQ(FRegistry->OpenKey(RegHive::LocalMachine, "", RegAccess::ReadOnly), nullptr);
  EXPECT_FALSE(FRegistry->KeyExists(RegHive::LocalMachine, kSettingsPath));
  EXPECT_FALSE(FRegistry->DeleteKey(RegHive::LocalMachine, kSettingsPath));
  EXPECT_FALSE(fs::exists(fs::path(FRoot.path()) / "var"));

  FRegistry->CreateKey(RegHive::LocalMachine, "Software")->SetValue("V", MakeDWordValue(1));
  const auto files = StateFiles();
  const std::string bytes = fakes::TempRoot::ReadFile(RegistryFile());

  EXPECT_EQ(FRegistry->OpenKey(RegHive::LocalMachine, kSettingsPath, RegAccess::ReadOnly), nullptr);
  auto read_only = FRegistry->OpenKey(RegHive::LocalMachine, "Software", RegAccess::ReadOnly);
  ASSERT_NE(read_only, nullptr);
  EXPECT_THROW(read_only->SetValue("V", MakeDWordValue(2)), RegistryError);
  EXPECT_THROW(read_only->DeleteValue("V"), RegistryError);
  EXPECT_EQ(read_only->QueryValue("V")->data, MakeDWordValue(1).data);

  EXPECT_EQ(StateFiles(), files);
  EXPECT_EQ(fakes::TempRoot::ReadFile(RegistryFile()), bytes);
}

TEST_F(RegistryStore, DeletesValuesAndWholeSubtrees) {
  FRegistry->CreateKey(RegHive::LocalMachine, "A\\B\\C")->SetValue("Deep", MakeDWordValue(3));
  FRegistry->CreateKey(RegHive::LocalMachine, "A\\B")->SetValue("Mid", MakeDWordValue(2));
  auto a = FRegistry->CreateKey(RegHive::LocalMachine, "A");
  a->SetValue("Top", MakeDWordValue(1));
  a->SetValue("Gone", MakeDWordValue(1));

  EXPECT_TRUE(a->DeleteValue("GONE"));
  EXPECT_FALSE(a->DeleteValue("Gone"));
  EXPECT_EQ(a->ValueNames(), std::vector<std::string>{"Top"});

  auto held = FRegistry->OpenKey(RegHive::LocalMachine, "A\\B", RegAccess::ReadWrite);
  ASSERT_NE(held, nullptr);
  EXPECT_TRUE(FRegistry->DeleteKey(RegHive::LocalMachine, "a\\b"));
  EXPECT_FALSE(FRegistry->DeleteKey(RegHive::LocalMachine, "A\\B"));
  EXPECT_FALSE(FRegistry->KeyExists(RegHive::LocalMachine, "A\\B\\C"));
  EXPECT_TRUE(a->SubKeyNames().empty());
  EXPECT_EQ(a->ValueNames(), std::vector<std::string>{"Top"});

  // A handle on the deleted key reads nothing and writes nowhere, even once
  // a key of the same name exists again.
  FRegistry->CreateKey(RegHive::LocalMachine, "A\\B");
  EXPECT_FALSE(held->QueryValue("Mid").has_value());
  EXPECT_THROW(held->SetValue("Mid", MakeDWordValue(9)), RegistryError);
  auto recreated = FRegistry->OpenKey(RegHive::LocalMachine, "A\\B", RegAccess::ReadOnly);
  EXPECT_TRUE(recreated->ValueNames().empty());
  EXPECT_TRUE(recreated->SubKeyNames().empty());

  EXPECT_THROW(FRegistry->DeleteKey(RegHive::LocalMachine, ""), RegistryError);
}

// The child writes values of changing size while this process reads them:
// every read must see one whole write (each value is a run of one letter
// whose length belongs to that letter), and no write may fail for waiting.
TEST_F(RegistryStore, ReaderSeesWholeValuesWhileAnotherProcessWrites) {
  constexpr int kWrites = 150;
  const auto text_for = [](int i) {
    return std::string(static_cast<size_t>(1000 + (i % 7) * 3000), static_cast<char>('a' + i % 7));
  };
  FRegistry->CreateKey(RegHive::LocalMachine, kSettingsPath)
      ->SetValue("Blob", MakeStringValue(text_for(0)));

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int status = 0;
    try {
      auto writer = OpenMachineRegistry();
      for (int i = 1; i <= kWrites; ++i) {
        // Reopened each time, as the setup and zarvo-reg do.
        auto key = writer->CreateKey(RegHive::LocalMachine, kSettingsPath);
        key->SetValue("Blob", MakeStringValue(text_for(i)));
        key->SetValue("Count", MakeDWordValue(static_cast<uint32_t>(i)));
      }
    } catch (...) {
      status = 1;
    }
    ::_exit(status);
  }

  int reads = 0;
  int bad = 0;
  int status = 0;
  while (::waitpid(child, &status, WNOHANG) == 0) {
    auto key = FRegistry->OpenKey(RegHive::LocalMachine, kSettingsPath, RegAccess::ReadOnly);
    if (!key) {
      ++bad;
      continue;
    }
    const auto value = key->QueryValue("Blob");
    const std::string text = value ? StringFromValueData(value->data) : "";
    const int letter = text.empty() ? -1 : text[0] - 'a';
    if (letter < 0 || text != text_for(letter)) ++bad;
    ++reads;
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "a write in the child failed";
  EXPECT_EQ(bad, 0) << "of " << reads << " reads";
  auto key = FRegistry->OpenKey(RegHive::LocalMachine, kSettingsPath, RegAccess::ReadOnly);
  EXPECT_EQ(StringFromValueData(key->QueryValue("Blob")->data), text_for(kWrites));
  EXPECT_EQ(key->QueryValue("Count")->data, MakeDWordValue(kWrites).data);
}

TEST_F(RegistryStore, DamagedFileReadsAsMissingAndRefusesWrites) {
  FRoot.WriteFile("var/lib/zarvo-callerid/registry.sqlite",
                  std::string(4096, 'x') + "this is not a settings store");
  EXPECT_EQ(FRegistry->OpenKey(RegHive::LocalMachine, kSettingsPath, RegAccess::ReadOnly), nullptr);
  EXPECT_EQ(FRegistry->OpenKey(RegHive::LocalMachine, "", RegAccess::ReadWrite), nullptr);
  EXPECT_FALSE(FRegistry->KeyExists(RegHive::LocalMachine, kSettingsPath));
  EXPECT_THROW(FRegistry->CreateKey(RegHive::LocalMachine, kSettingsPath), RegistryError);
  EXPECT_THROW(FRegistry->DeleteKey(RegHive::LocalMachine, kSettingsPath), RegistryError);
}

TEST_F(RegistryStore, EmptyFileIsAStoreWithoutKeys) {
  FRoot.WriteFile("var/lib/zarvo-callerid/registry.sqlite", "");
  EXPECT_FALSE(FRegistry->KeyExists(RegHive::LocalMachine, kSettingsPath));
  FRegistry->CreateKey(RegHive::LocalMachine, kSettingsPath)->SetValue("Port", MakeDWordValue(1));
  EXPECT_TRUE(FRegistry->KeyExists(RegHive::LocalMachine, kSettingsPath));
}

TEST_F(RegistryStore, CreateKeyReportsAStoreThatCannotBeMade) {
  FRoot.WriteFile("var/lib/zarvo-callerid", "a file where the state folder belongs");
  try {
    FRegistry->CreateKey(RegHive::LocalMachine, kSettingsPath);
    FAIL() << "CreateKey did not throw";
  } catch (const RegistryError& e) {
    EXPECT_NE(std::string(e.what()).find("var/lib/zarvo-callerid"), std::string::npos) << e.what();
  }
}

// The service may run as a user who can read the store but not write it.
TEST_F(RegistryStore, ReaderWithoutWriteAccessReadsAndCannotWrite) {
  FRegistry->CreateKey(RegHive::LocalMachine, kSettingsPath)->SetValue("Port", MakeDWordValue(80));
  const bool root = ::geteuid() == 0;
  ASSERT_EQ(::chmod(FRoot.path().c_str(), 0755), 0);
  if (!root) {
    ASSERT_EQ(::chmod(RegistryFile().c_str(), 0444), 0);
    ASSERT_EQ(::chmod(StateFolder().c_str(), 0555), 0);
  }
  const auto files = StateFiles();

  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::string failures;
    const auto check = [&](bool ok, const char* what) {
      if (!ok) failures += std::string(what) + "; ";
    };
    if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0)) failures += "cannot drop root; ";
    auto reader = OpenMachineRegistry();
    auto key = reader->OpenKey(RegHive::LocalMachine, kSettingsPath, RegAccess::ReadOnly);
    check(key != nullptr, "read-only open failed");
    if (key) {
      const auto port = key->QueryValue("Port");
      check(port && port->data == MakeDWordValue(80).data, "Port not read");
    }
    check(reader->OpenKey(RegHive::LocalMachine, kSettingsPath, RegAccess::ReadWrite) == nullptr,
          "read-write open succeeded");
    try {
      reader->CreateKey(RegHive::LocalMachine, kSettingsPath);
      failures += "CreateKey did not throw; ";
    } catch (const RegistryError&) {
    }
    [[maybe_unused]] auto n = ::write(pipe_fds[1], failures.data(), failures.size());
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  std::string failures;
  char buffer[256];
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
    failures.append(buffer, static_cast<size_t>(n));
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!root) ::chmod(StateFolder().c_str(), 0755);
  EXPECT_EQ(failures, "");
  EXPECT_EQ(StateFiles(), files);
}

}  // namespace
}  // namespace zarvo::platform
