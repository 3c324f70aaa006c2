// settings_readers_test.cpp - defaults, normalisation, errors and trace
// lines of the SettingsKey readers.
#include "service/host/settings_readers.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "platform/password_protection.h"
#include "tests/fakes/fake_clock.h"
#include "tests/fakes/memory_registry.h"
#include "tests/fakes/temp_root.h"

namespace zarvo::service {
namespace {

using platform::MakeBinaryValue;
using platform::MakeDWordValue;
using platform::MakeStringValue;
using platform::RegValue;

using Reader = std::function<std::string(SettingsReaders&)>;

// Turns a reader call into a string-returning Reader, so numeric and text rows share one expected
// column. Strings pass through unchanged, and numbers go through std::to_string, so a DWORD read
// as -1 compares as "-1".
template <typename F>
Reader As(F f) {
  return [f](SettingsReaders& r) {
    if constexpr (std::is_same_v<decltype(f(r)), std::string>)
      return f(r);
    else
      return std::to_string(f(r));
  };
}

// One table row: the value name, what is stored under it, the reader to call, and either its
// result or, when fails is set, the SettingsError text.
struct ReaderCase {
  const char* label;
  const char* value_name;
  std::optional<RegValue> stored;  // nullopt: the value is missing (the key exists)
  Reader read;
  std::string expected;  // the result, or the error text
  bool fails = false;
};

class ReaderTest : public ::testing::TestWithParam<ReaderCase> {
 protected:
  fakes::TempRoot FRoot;
  fakes::MemoryRegistry FRegistry;
  // The log is never opened here, so these reads write no trace lines.
  DiagnosticLog FLog{std::make_shared<fakes::FakeClock>()};
};

// The key is always created first, so a nullopt row tests a missing value in an existing key; a
// missing key is covered by its own test below. A failing row must throw SettingsError with
// exactly the expected text; any other exception escapes and fails the test.
TEST_P(ReaderTest, ReadsAsTheSettingsTableSays) {
  const auto& c = GetParam();
  FRegistry.CreateKey(platform::RegHive::LocalMachine, kSettingsKeyPath);
  if (c.stored) FRegistry.Set(kSettingsKeyPath, c.value_name, *c.stored);
  SettingsReaders readers(FRegistry, FLog);
  if (c.fails) {
    try {
      c.read(readers);
      FAIL() << "expected the read to fail";
    } catch (const SettingsError& e) {
      EXPECT_EQ(std::string(e.what()), c.expected);
    }
  } else {
    EXPECT_EQ(c.read(readers), c.expected);
  }
}

// R(Port) becomes As over a lambda that calls r.Port(), so each row names only the reader method.
#define R(method) As([](SettingsReaders& r) { return r.method(); })

// Port takes a DWORD as stored, with no range check: 70000 stays 70000, and 0xFFFFFFFF reads as
// -1. A five-character text or a QWORD gives "Failed to get data", while a one-character text
// gives "Invalid data type". CallLogTimeout falls back to 5 for missing, 0 or negative values,
// keeps 1 to 60, and turns 61 into 60. Resource, login method and login base readers trim and
// upper-case their text, while the others return it untouched. Text stops at its first NUL, and
// empty data reads as "" whatever its type. The last argument names each instance after its label.
INSTANTIATE_TEST_SUITE_P(
    Settings, ReaderTest,
    ::testing::Values(
        ReaderCase{"PortMissing", "Port", std::nullopt, R(Port), "13647"},
        ReaderCase{"PortAsStored", "Port", MakeDWordValue(70000), R(Port), "70000"},
        ReaderCase{"PortNegative", "Port", MakeDWordValue(0xFFFFFFFF), R(Port), "-1"},
        ReaderCase{"PortLongText", "Port", MakeStringValue("13647"), R(Port),
                   "Failed to get data for 'Port'", true},
        ReaderCase{"PortShortText", "Port", MakeStringValue("1"), R(Port),
                   "Invalid data type for 'Port'", true},
        ReaderCase{"PortQword", "Port", platform::MakeQWordValue(1), R(Port),
                   "Failed to get data for 'Port'", true},
        ReaderCase{"TimeoutMissing", "CallLogTimeout", std::nullopt, R(CallLogTimeout), "5"},
        ReaderCase{"TimeoutZero", "CallLogTimeout", MakeDWordValue(0), R(CallLogTimeout), "5"},
        ReaderCase{"TimeoutNegative", "CallLogTimeout", MakeDWordValue(static_cast<uint32_t>(-3)),
                   R(CallLogTimeout), "5"},
        ReaderCase{"TimeoutOne", "CallLogTimeout", MakeDWordValue(1), R(CallLogTimeout), "1"},
        ReaderCase{"TimeoutSixty", "CallLogTimeout", MakeDWordValue(60), R(CallLogTimeout), "60"},
        ReaderCase{"TimeoutAbove", "CallLogTimeout", MakeDWordValue(61), R(CallLogTimeout), "60"},
        ReaderCase{"ResourceTrimmedUpper", "CallLogResource", MakeStringValue(" api/calllog \t"),
                   R(CallLogResource), "API/CALLLOG"},
        ReaderCase{"LoginMethodPost", "StatusLoginMethod", MakeStringValue(" post "),
                   R(StatusLoginMethod), "POST"},
        ReaderCase{"LoginMethodGet", "StatusLoginMethod", MakeStringValue("Get"),
                   R(StatusLoginMethod), "GET"},
        ReaderCase{"HistoryLoginMethod", "CallHistoryLoginMethod", MakeStringValue(" post"),
                   R(CallHistoryLoginMethod), "POST"},
        ReaderCase{"StatusLoginBaseUpper", "StatusLoginBaseURL",
                   MakeStringValue(" http://h/login "), R(StatusLoginBaseURL), "HTTP://H/LOGIN"},
        ReaderCase{"StatusLoginResourceUpper", "StatusLoginResource", MakeStringValue("in"),
                   R(StatusLoginResource), "IN"},
        ReaderCase{"StatusResourceUpper", "StatusResource", MakeStringValue("api/st"),
                   R(StatusResource), "API/ST"},
        ReaderCase{"StatusBaseAsStored", "StatusBaseURL", MakeStringValue(" http://h/a "),
                   R(StatusBaseURL), " http://h/a "},
        ReaderCase{"HistoryUrlsAsStored", "CallHistoryResource", MakeStringValue(" api/h "),
                   R(CallHistoryResource), " api/h "},
        ReaderCase{"HistoryLoginBaseAsStored", "CallHistoryLoginBaseURL",
                   MakeStringValue(" http://x "), R(CallHistoryLoginBaseURL), " http://x "},
        ReaderCase{"FilePathNotTrimmed", "CallHistoryFilePath", MakeStringValue("   "),
                   R(CallHistoryFilePath), "   "},
        ReaderCase{"ExpandStringAsStored", "CallLogBaseURL",
                   MakeStringValue("%HOST%/x", platform::RegType::ExpandSz), R(CallLogBaseURL),
                   "%HOST%/x"},
        ReaderCase{"TextUpToFirstNul", "CallLogBaseURL",
                   RegValue{platform::RegType::Sz, {'a', 0, 0, 0, 'b', 0, 0, 0}}, R(CallLogBaseURL),
                   "a"},
        ReaderCase{"NoDataIsEmptyWhateverTheType", "StatusBaseURL",
                   RegValue{platform::RegType::DWord, {}}, R(StatusBaseURL), ""},
        ReaderCase{"TextStoredAsNumber", "StatusBaseURL", MakeDWordValue(5), R(StatusBaseURL),
                   "Invalid data type for 'StatusBaseURL'", true},
        ReaderCase{"StatusIntervalMissing", "StatusInterval", std::nullopt, R(StatusInterval), "0"},
        ReaderCase{"HistoryIntervalMissing", "CallHistoryInterval", std::nullopt,
                   R(CallHistoryInterval), "60"},
        ReaderCase{"HistoryCountMissing", "CallHistoryCount", std::nullopt, R(CallHistoryCount),
                   "200"},
        ReaderCase{"PasswordPlainText", "StatusLoginPassword", MakeStringValue("s3cret"),
                   R(StatusLoginPassword), "s3cret"},
        ReaderCase{"PasswordNotProtected", "CallHistoryPassword", MakeBinaryValue({1, 2, 3}),
                   R(CallHistoryPassword), "Failed to get data for 'CallHistoryPassword'", true},
        ReaderCase{"PasswordAsNumber", "CallHistoryPassword", MakeDWordValue(7),
                   R(CallHistoryPassword), "Invalid data type for 'CallHistoryPassword'", true},
        ReaderCase{"BinaryOtherThanPassword", "CallLogBaseURL", MakeBinaryValue({0x41, 0}),
                   R(CallLogBaseURL), "Invalid data type for 'CallLogBaseURL'", true},
        ReaderCase{"AuthUserDefaultEmpty", "StatusAuthUserName", std::nullopt,
                   R(StatusAuthUserName), ""}),
    [](const auto& info) { return std::string(info.param.label); });

// With no key at all, every reader returns its default, and reading never creates the key.
TEST(SettingsReadersWithoutKey, EveryReaderGivesItsKeyMissingDefault) {
  fakes::MemoryRegistry registry;
  DiagnosticLog log(std::make_shared<fakes::FakeClock>());
  SettingsReaders r(registry, log);
  EXPECT_EQ(r.Port(), 13647);
  EXPECT_EQ(r.CallLogTimeout(), 5);
  EXPECT_EQ(r.StatusInterval(), 0);
  EXPECT_EQ(r.CallHistoryInterval(), 60);
  EXPECT_EQ(r.CallHistoryCount(), 200);
  EXPECT_EQ(r.CallHistoryFilePath(), "");
  EXPECT_EQ(r.CallLogBaseURL(), "");
  EXPECT_EQ(r.StatusLoginPassword(), "");
  EXPECT_FALSE(registry.KeyExists(platform::RegHive::LocalMachine, kSettingsKeyPath));
}

// Passwords stored as protected binary read back as the original text, including non-ASCII
// letters. The log is opened on an empty file that is still empty afterwards, so these readers
// write no trace line.
TEST(SettingsReadersPasswords, AProtectedPasswordReadsBackAndIsNeverLogged) {
  fakes::TempRoot root;
  const std::string log_path = root.WriteFile("log.txt", "");
  fakes::MemoryRegistry registry;
  DiagnosticLog log(std::make_shared<fakes::FakeClock>());
  log.OpenAtCreation(log_path);
  registry.Set(kSettingsKeyPath, "StatusLoginPassword",
               MakeBinaryValue(platform::ProtectPassword("pässwörd")));
  registry.Set(kSettingsKeyPath, "StatusAuthPassword",
               MakeBinaryValue(platform::ProtectPassword("auth")));
  SettingsReaders r(registry, log);
  EXPECT_EQ(r.StatusLoginPassword(), "pässwörd");
  EXPECT_EQ(r.StatusAuthPassword(), "auth");
  log.Close();
  EXPECT_EQ(fakes::TempRoot::ReadFile(log_path), "");
}

// Every reader here except CallLogResource writes its trace line, and the line is written after
// the read, so StatusBaseURL still logs "OK" although its read throws. The forms differ:
// CallHistoryFilePath includes its value followed by ": ", Port uses " : ", and the URL readers
// use " OK :" with no space before the time. The clock never advances, so every time is 10:30:00.
TEST(SettingsReadersLogLines, WrittenAfterTheReadEvenWhenItFails) {
  fakes::TempRoot root;
  const std::string log_path = root.WriteFile("log.txt", "");
  fakes::MemoryRegistry registry;
  DiagnosticLog log(std::make_shared<fakes::FakeClock>());
  log.OpenAtCreation(log_path);
  registry.Set(kSettingsKeyPath, "CallHistoryFilePath", MakeStringValue("C:\\h.json"));
  // Text stored as a DWORD, so the StatusBaseURL read below throws.
  registry.Set(kSettingsKeyPath, "StatusBaseURL", MakeDWordValue(1));
  SettingsReaders r(registry, log);
  r.CallHistoryFilePath();
  // Port is missing and reads as its default, yet it still writes its line.
  r.Port();
  r.CallLogBaseURL();
  EXPECT_THROW(r.StatusBaseURL(), SettingsError);
  r.CallHistoryBaseURL();
  r.CallLogResource();  // no line
  log.Close();
  EXPECT_EQ(fakes::TempRoot::ReadFile(log_path),
            "Service CallHistoryFilePath = C:\\h.json: 10:30:00\r\n"
            "Service Port : 10:30:00\r\n"
            "Service CallLogBaseURL OK :10:30:00\r\n"
            "Service StatusBaseURL OK :10:30:00\r\n"
            "Service CallerHistoryBaseURL OK :10:30:00\r\n");
}

}  // namespace
}  // namespace zarvo::service
