// reg_writer_test.cpp - ImportFile and WriteToRegistry against a real settings store.
//
// Each test writes into the SQLite store of a temporary ZARVO_ROOT and reads
// back with the service's own readers, so what the setup writes is checked
// the way the service will see it. A store that refuses writes after a
// number of them shows where each writer lets the error go.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/registry.h"
#include "service/host/settings_readers.h"
#include "setup/regfile/reg_file.h"
#include "tests/fakes/fake_clock.h"
#include "tests/fakes/memory_registry.h"
#include "tests/fakes/temp_root.h"

namespace zarvo::setup {
namespace {

using platform::RegHive;
using platform::RegType;
using platform::RegValue;

// The section header as a .reg file writes it: the full hive name, a backslash, then the service's
// settings key path.
const std::string kSettingsKey = std::string("HKEY_LOCAL_MACHINE\\") + service::kSettingsKeyPath;

class RegWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetRegTraceObserverForTesting([this](const std::string& line) { FTrace.push_back(line); });
    // The machine registry is opened in SetUp, after FRoot exists, so its SQLite store lives in
    // the temporary root.
    FRegistry = platform::OpenMachineRegistry();
  }
  void TearDown() override { SetRegTraceObserverForTesting(nullptr); }

  // Gives nullopt both when the key is absent and when the value is absent; by default it reads
  // the settings key under HKEY_LOCAL_MACHINE.
  std::optional<RegValue> Stored(const std::string& name,
                                 const std::string& path = service::kSettingsKeyPath,
                                 RegHive hive = RegHive::LocalMachine) {
    auto key = FRegistry->OpenKey(hive, path, platform::RegAccess::ReadOnly);
    return key ? key->QueryValue(name) : std::nullopt;
  }
  // Only a whole trace line that matches exactly counts.
  bool Traced(const std::string& line) const {
    return std::find(FTrace.begin(), FTrace.end(), line) != FTrace.end();
  }

  fakes::TempRoot FRoot;
  std::unique_ptr<platform::Registry> FRegistry;
  std::vector<std::string> FTrace;
  // The clock is shared with the DiagnosticLog that the SettingsReaders write to.
  std::shared_ptr<fakes::FakeClock> FClock = std::make_shared<fakes::FakeClock>();
  service::DiagnosticLog FLog{FClock};
};

TEST_F(RegWriterTest, ShippedSampleFileGivesTheServiceItsDefaults) {
  // ZARVO_SAMPLE_REG_FILE is the path of the sample .reg file, so this test reads the file as it
  // ships.
  TRegKeyInfo info(ZARVO_SAMPLE_REG_FILE);
  ASSERT_TRUE(info.ImportFile(*FRegistry));
  service::SettingsReaders readers(*FRegistry, FLog);
  EXPECT_EQ(readers.Port(), 13647);
  EXPECT_EQ(readers.CallLogTimeout(), 5);
  EXPECT_EQ(readers.StatusInterval(), 1);
  EXPECT_EQ(readers.CallHistoryInterval(), 60);
  EXPECT_EQ(readers.CallHistoryCount(), 200);
  EXPECT_EQ(readers.CallHistoryFilePath(), "");
  EXPECT_EQ(readers.CallLogBaseURL(), "");
  EXPECT_EQ(readers.StatusLoginPassword(), "");
  EXPECT_EQ(readers.CallHistoryAuthPassword(), "");
  // Every value of the key is there, numbers as REG_DWORD.
  auto key = FRegistry->OpenKey(RegHive::LocalMachine, service::kSettingsKeyPath,
                                platform::RegAccess::ReadOnly);
  ASSERT_TRUE(key);
  // The exact count of values in the sample file: adding a value to or removing one from the
  // sample file means changing this number.
  EXPECT_EQ(key->ValueNames().size(), 24u);
  for (const char* name :
       {"Port", "CallLogTimeout", "StatusInterval", "CallHistoryInterval", "CallHistoryCount"})
    EXPECT_EQ(Stored(name)->type, RegType::DWord) << name;
  EXPECT_EQ(Stored("CallLogBaseURL")->type, RegType::Sz);
}

TEST_F(RegWriterTest, PasswordsAreStoredProtectedAndReadBackAsTheSameText) {
  // In C++ this spells a password with a blank, a non-ASCII letter and two backslashes. The file
  // carries the backslashes unchanged, and the readers must return them unchanged, as the Str
  // check of the next test also shows for string data.
  const std::string secret = "p@ss wörd\\\\1";
  // A byte-order mark: without one the file is in the locale's set.
  std::string file = "\xEF\xBB\xBF[" + kSettingsKey + "]\n";
  for (const char* name : {"StatusLoginPassword", "CallHistoryPassword", "StatusAuthPassword",
                           "CallHistoryAuthPassword"})
    file += "\"" + std::string(name) + "\"=\"" + secret + "\"\n";
  file += "\"StatusLoginBaseURL\"=\"" + secret + "\"\n";
  TRegKeyInfo info(FRoot.WriteFile("s.reg", file));
  ASSERT_TRUE(info.ImportFile(*FRegistry));

  service::SettingsReaders readers(*FRegistry, FLog);
  EXPECT_EQ(readers.StatusLoginPassword(), secret);
  EXPECT_EQ(readers.CallHistoryPassword(), secret);
  EXPECT_EQ(readers.StatusAuthPassword(), secret);
  EXPECT_EQ(readers.CallHistoryAuthPassword(), secret);
  std::vector<uint8_t> plain_utf16 = platform::MakeStringValue(secret).data;
  plain_utf16.resize(plain_utf16.size() - 2);  // without the terminating NUL
  // The same password as UTF-8 bytes. Neither this form nor the UTF-16 form may appear anywhere in
  // the stored data.
  const std::vector<uint8_t> plain_utf8(secret.begin(), secret.end());
  for (const char* name : {"StatusLoginPassword", "CallHistoryPassword", "StatusAuthPassword",
                           "CallHistoryAuthPassword"}) {
    const auto stored = Stored(name);
    ASSERT_TRUE(stored) << name;
    EXPECT_EQ(stored->type, RegType::Binary) << name;
    // True when the needle occurs as a run of bytes anywhere inside the stored data.
    const auto contains = [&](const std::vector<uint8_t>& needle) {
      return std::search(stored->data.begin(), stored->data.end(), needle.begin(), needle.end()) !=
             stored->data.end();
    };
    EXPECT_FALSE(contains(plain_utf16)) << name << " holds the password in the clear";
    EXPECT_FALSE(contains(plain_utf8)) << name << " holds the password in the clear";
  }
  // Only the password names are protected.
  EXPECT_EQ(Stored("StatusLoginBaseURL")->type, RegType::Sz);
  // An empty custom password goes the same way.
  TRegKeyInfo custom("");
  custom.SetRegistryPath(kSettingsKey);
  // The name is written all in lower case and still gets protected, so the check that picks out
  // the password names ignores case.
  custom.AddValue("statusloginpassword", rvtString, std::string(""));
  ASSERT_TRUE(custom.WriteToRegistry(*FRegistry));
  EXPECT_EQ(Stored("StatusLoginPassword")->type, RegType::Binary);
  // The readers were built before this write, and they still see the new empty password, so they
  // read the store at each call.
  EXPECT_EQ(readers.StatusLoginPassword(), "");
}

TEST_F(RegWriterTest, ImportWritesEachSectionToItsOwnKeyWithTypedValues) {
  // This file covers the parser's cases. The editor banner line is skipped. A trailing backslash
  // joins "01,02," with "03". "hex:" gives empty binary data. hex(2), hex(7) and hex(b) give
  // ExpandSz, MultiSz and an eight-byte QWORD, and a QWORD of two bytes or the text "zz" does not
  // decode. Both "Dup" and "dup" are written. The "[]" header and its value "Lost" are refused.
  // The last section goes to HKEY_CURRENT_USER.
  const std::string file =
      "Windows Registry Editor Version 5.00\n"
      "[HKEY_LOCAL_MACHINE\\Software\\A]\n"
      "\"Str\"=\"C:\\\\dir\\\\f\"\n"
      "\"Num\"=dword:0000354f\n"
      "\"Bin\"=hex:01,02,\\\n  03\n"
      "\"None\"=hex:\n"
      "\"Exp\"=hex(2):25,00,41,00,00,00\n"
      "\"Multi\"=hex(7):61,00,00,00,62,00,00,00,00,00\n"
      "\"Q\"=hex(b):08,07,06,05,04,03,02,01\n"
      "\"BadQ\"=hex(b):01,02\n"
      "\"BadExp\"=hex(2):zz\n"
      "\"Dup\"=\"one\"\n"
      "\"dup\"=\"two\"\n"
      "[]\n\"Lost\"=\"x\"\n"
      "[HKEY_CURRENT_USER\\Software\\B]\n"
      "\"Other\"=dword:1\n";
  TRegKeyInfo info(FRoot.WriteFile("s.reg", file));
  ASSERT_TRUE(info.ImportFile(*FRegistry));

  const std::string a = "Software\\A";
  EXPECT_EQ(platform::StringFromValueData(Stored("Str", a)->data), "C:\\\\dir\\\\f");
  // dword:0000354f is hex for 13647.
  EXPECT_EQ(Stored("Num", a)->data, platform::MakeDWordValue(13647).data);
  EXPECT_EQ(Stored("Bin", a)->data, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(Stored("Bin", a)->type, RegType::Binary);
  ASSERT_TRUE(Stored("None", a));
  EXPECT_TRUE(Stored("None", a)->data.empty());
  EXPECT_EQ(Stored("Exp", a)->type, RegType::ExpandSz);
  EXPECT_EQ(platform::StringFromValueData(Stored("Exp", a)->data), "%A");
  EXPECT_EQ(Stored("Multi", a)->type, RegType::MultiSz);
  EXPECT_EQ(platform::MultiStringFromValueData(Stored("Multi", a)->data),
            (std::vector<std::string>{"a", "b"}));
  // The eight bytes 08 07 ... 01 are little-endian, giving 0x0102030405060708.
  EXPECT_EQ(Stored("Q", a)->data, platform::MakeQWordValue(0x0102030405060708ull).data);
  EXPECT_EQ(Stored("Q", a)->type, RegType::QWord);
  // Payloads that do not decode are skipped with their trace lines.
  EXPECT_FALSE(Stored("BadQ", a));
  EXPECT_FALSE(Stored("BadExp", a));
  // The "Setting" line for BadQ is traced before its payload fails to decode, so a skipped value
  // leaves two trace lines.
  EXPECT_TRUE(Traced("Setting QWORD value: BadQ"));
  EXPECT_TRUE(Traced("Skipped, the hexadecimal data does not decode: BadQ"));
  EXPECT_TRUE(Traced("Skipped, the hexadecimal data does not decode: BadExp"));
  // Both duplicates are written, the later one last.
  EXPECT_EQ(platform::StringFromValueData(Stored("Dup", a)->data), "two");
  // "[]" is refused as an invalid path; the next section is still written.
  EXPECT_TRUE(Traced("Invalid registry path: "));
  EXPECT_EQ(Stored("Other", "Software\\B", RegHive::CurrentUser)->data,
            platform::MakeDWordValue(1).data);
  // The trace shows a DWORD as eight upper-case hex digits, whatever case the file used.
  EXPECT_TRUE(Traced("Setting DWORD value: Num = 0000354F"));
  EXPECT_TRUE(Traced("Creating key: HKEY_LOCAL_MACHINE\\Software\\A"));
  EXPECT_EQ(FTrace.back(), "Registry update completed successfully!");
}

TEST_F(RegWriterTest, ImportFailuresWriteNothing) {
  // A conversion error anywhere ends the read before any write.
  TRegKeyInfo bad(
      FRoot.WriteFile("bad.reg", "[" + kSettingsKey + "]\n\"Port\"=dword:1\n\"B\"=hex:01,0g\n"));
  EXPECT_FALSE(bad.ImportFile(*FRegistry));
  EXPECT_FALSE(FRegistry->KeyExists(RegHive::LocalMachine, service::kSettingsKeyPath));
  EXPECT_TRUE(Traced("Error: '0g' is not a valid integer value"));

  TRegKeyInfo none("");
  EXPECT_FALSE(none.ImportFile(*FRegistry));
  TRegKeyInfo gone(FRoot.path() + "/gone.reg");
  EXPECT_FALSE(gone.ImportFile(*FRegistry));
  EXPECT_TRUE(Traced("Not any .Reg file was found."));
  EXPECT_TRUE(Traced("File not found: " + FRoot.path() + "/gone.reg"));
}

TEST_F(RegWriterTest, WriteToRegistryWritesTheModelToItsPath) {
  TRegKeyInfo info("");
  // With no registry path the write fails and traces its reason; the abbreviated hive name "HKLM"
  // is refused as an invalid path as well.
  EXPECT_FALSE(info.WriteToRegistry(*FRegistry));
  EXPECT_TRUE(Traced("No registry path specified"));
  info.SetRegistryPath("HKLM\\Software\\X");
  EXPECT_FALSE(info.WriteToRegistry(*FRegistry));
  EXPECT_TRUE(Traced("Invalid registry path: HKLM\\Software\\X"));

  info.SetRegistryPath(kSettingsKey);
  info.AddValue("Port", rvtDWord, uint32_t{8080});
  info.AddValue("CallLogResource", rvtString, std::string("  api/log "));
  info.AddValue("Blob", rvtBinary, std::vector<uint8_t>{});
  ASSERT_TRUE(info.WriteToRegistry(*FRegistry));
  service::SettingsReaders readers(*FRegistry, FLog);
  EXPECT_EQ(readers.Port(), 8080);
  // The readers return "  api/log " trimmed and in upper case.
  EXPECT_EQ(readers.CallLogResource(), "API/LOG");
  // An empty blob is still written, as a Binary value.
  EXPECT_EQ(Stored("Blob")->type, RegType::Binary);
  EXPECT_EQ(FTrace.back(), "Registry key updated successfully: " + kSettingsKey);
}

// A store that accepts `allowed` value writes and refuses the rest.
class RefusingRegistry : public fakes::MemoryRegistry {
 public:
  explicit RefusingRegistry(int allowed) : FAllowed(allowed) {}
  // Each CreateKey counts down. The call that takes FAllowed below zero still creates its key,
  // then turns refusal on for every later write.
  std::unique_ptr<platform::RegistryKey> CreateKey(RegHive hive, const std::string& path) override {
    auto key = MemoryRegistry::CreateKey(hive, path);
    if (--FAllowed < 0) RefuseWrites(true);
    return key;
  }
  int FAllowed;
};

TEST(RegWriterRefusalTest, ARefusedWriteReachesTheCallerAsEachWriterSays) {
  fakes::TempRoot root;  // the machine key of the password protection
  const std::string file = root.WriteFile(
      "s.reg",
      "[HKEY_LOCAL_MACHINE\\A]\n\"One\"=dword:1\n[HKEY_LOCAL_MACHINE\\B]\n\"Two\"=\"2\"\n");
  // ImportFile: false, the first section's write stays.
  RefusingRegistry registry(2);  // creating and opening A
  TRegKeyInfo info(file);
  // A's section went through before the store began refusing. ImportFile reports false but does
  // not undo A's value, and B is never written.
  EXPECT_FALSE(info.ImportFile(registry));
  EXPECT_EQ(registry.Get("A", "One")->data, platform::MakeDWordValue(1).data);
  EXPECT_FALSE(registry.Get("B", "Two"));

  // WriteToRegistry: a key that cannot be made is a false result...
  fakes::MemoryRegistry refusing;
  refusing.RefuseWrites(true);
  TRegKeyInfo custom("");
  custom.SetRegistryPath("HKEY_LOCAL_MACHINE\\A");
  custom.AddValue("One", rvtDWord, uint32_t{1});
  EXPECT_FALSE(custom.WriteToRegistry(refusing));
  // ... and a refused value write goes on to the caller.
  refusing.RefuseWrites(false);
  // Writes are allowed just long enough to create A, so the next call gets past the key step and
  // is refused only at the value write, which raises RegistryError instead of returning false.
  refusing.CreateKey(RegHive::LocalMachine, "A");
  refusing.RefuseWrites(true);
  EXPECT_THROW(custom.WriteToRegistry(refusing), platform::RegistryError);
}

}  // namespace
}  // namespace zarvo::setup
