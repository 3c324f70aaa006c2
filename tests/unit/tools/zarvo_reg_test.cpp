// zarvo_reg_test.cpp - zarvo-reg's command lines: exit code, output and the store afterwards.
//
// Each case runs one command line against a fresh store in a temporary root,
// seeded with the settings key below, and then checks what the store holds.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <map>
#include <sstream>

#include "platform/registry.h"
#include "tests/fakes/registry_listing_order.h"
#include "tests/fakes/temp_root.h"
#include "tools/zarvo-reg/reg_command.h"

namespace zarvo::tools {
namespace {

using platform::MakeBinaryValue;
using platform::MakeDWordValue;
using platform::MakeMultiStringValue;
using platform::MakeQWordValue;
using platform::MakeStringValue;
using platform::RegHive;
using platform::RegType;
using platform::RegValue;

// Table-driven tests of the tool's command lines. Each Case holds the arguments, the expected exit
// code, a substring expected on standard output, the expected standard error and a Check closure
// that inspects the store afterwards. RunsCommandLine seeds a fresh store for every case and wires
// string streams into a RegConsole with the case's terminal flag and typed input. It then calls
// RunRegCommand, matches the output and runs the check. The Add, Query, Delete and Usage suites
// instantiate it, with CaseName turning each title into a test name. A separate test covers how
// FormatValueData renders each value type.
const std::string kKey = "HKLM\\Software\\OrvelleTamsk\\ZarvoCallerID\\v1";
// The same key without its hive prefix, the form the platform registry calls take; kKey is the
// form the command line takes.
const std::string kPath = "Software\\OrvelleTamsk\\ZarvoCallerID\\v1";
// Matched as a substring of all standard output, so it also matches after a prompt line.
constexpr const char* kOk = "The operation completed successfully.\n";
constexpr const char* kNotFound =
    "ERROR: The system was unable to find the specified registry key or value.\n";

// The values Seed writes, in the order it writes them.
const std::vector<std::string> kSeededNames = {"Port", "Name", "List", "Blob", "Big"};

// Writes the values in the same order as kSeededNames; the two must change together, because the
// listing and overwrite expectations are derived from kSeededNames. The subkey's REG_EXPAND_SZ
// value gives recursive queries a second key and type, and makes deleting the parent remove a
// non-empty tree.
void Seed(platform::Registry& registry) {
  auto key = registry.CreateKey(RegHive::LocalMachine, kPath);
  key->SetValue("Port", MakeDWordValue(13647));
  key->SetValue("Name", MakeStringValue("old"));
  key->SetValue("List", MakeMultiStringValue({"a", "b"}));
  key->SetValue("Blob", MakeBinaryValue({0x01, 0xAB}));
  key->SetValue("Big", MakeQWordValue(0x1122334455667788ull));
  registry.CreateKey(RegHive::LocalMachine, kPath + "\\Sub")
      ->SetValue("Inner", MakeStringValue("x", RegType::ExpandSz));
}

// Yields nothing when either the key or the value is absent, so checks can test absence without
// opening the key themselves.
std::optional<RegValue> Get(platform::Registry& registry, const std::string& name,
                            const std::string& path = kPath, RegHive hive = RegHive::LocalMachine) {
  auto key = registry.OpenKey(hive, path, platform::RegAccess::ReadOnly);
  return key ? key->QueryValue(name) : std::nullopt;
}

using Check = std::function<void(platform::Registry&)>;

// For cases where the exit code and output already say enough.
Check NoCheck() {
  return [](platform::Registry&) {};
}
// Compares the type and the raw bytes, not a decoded value. The ASSERT returns only from this
// lambda, so a missing value skips the two comparisons.
Check ValueIs(const std::string& name, RegValue expected) {
  return [=](platform::Registry& r) {
    const auto value = Get(r, name);
    ASSERT_TRUE(value.has_value()) << name << " missing";
    EXPECT_EQ(value->type, expected.type) << name;
    EXPECT_EQ(value->data, expected.data) << name;
  };
}
// Passes whether the command failed before writing or removed the value.
Check ValueMissing(const std::string& name) {
  return [=](platform::Registry& r) { EXPECT_FALSE(Get(r, name).has_value()) << name; };
}
// Name still holding the seeded "old" shows that a refused overwrite left the store as it was.
Check Unchanged() {
  return ValueIs("Name", MakeStringValue("old"));
}
// With exists false it checks that the key is absent.
Check KeyExists(const std::string& path, bool exists = true) {
  return [=](platform::Registry& r) {
    EXPECT_EQ(r.KeyExists(RegHive::LocalMachine, path), exists) << path;
  };
}

struct Case {
  // Lets cases be brace-initialized positionally, with the check, terminal flag and typed input
  // defaulted.
  Case(const char* title_, std::vector<std::string> args_, int exit_code_, std::string out_,
       std::string err_, Check check_ = NoCheck(), bool terminal_ = false, std::string typed_ = "")
      : title(title_),
        args(std::move(args_)),
        exit_code(exit_code_),
        out(std::move(out_)),
        err(std::move(err_)),
        check(std::move(check_)),
        terminal(terminal_),
        typed(std::move(typed_)) {}

  // Also the source of the test name via CaseName, so titles must stay distinct within a suite
  // once reduced to letters and digits.
  const char* title;
  std::vector<std::string> args;
  int exit_code;
  std::string out;  // substring of standard output
  std::string err;  // substring of standard error ("" means: empty)
  // Runs last, on the same store the command changed.
  Check check;
  bool terminal;      // standard input is a terminal...
  std::string typed;  // ...and this is typed at it
};

// gtest prints a failing parameter with this, so messages show the title instead of the struct's
// raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.title;
}

class ZarvoReg : public ::testing::TestWithParam<Case> {};

// Every case gets its own TempRoot and freshly seeded store, so no case sees another's changes.
TEST_P(ZarvoReg, RunsCommandLine) {
  const Case& c = GetParam();
  // Created before the registry, so it outlives it.
  fakes::TempRoot root;
  auto registry = platform::OpenMachineRegistry();
  Seed(*registry);
  std::ostringstream out, err;
  std::istringstream in(c.typed);
  // The "in a script" cases leave terminal false and so must pass /f where a terminal would be
  // prompted.
  RegConsole console{out, err, in, c.terminal};

  // EXPECT rather than ASSERT, so output and store are still checked when the exit code is wrong.
  EXPECT_EQ(RunRegCommand(c.args, *registry, console), c.exit_code);
  // find with an empty expected string returns 0, so an empty out checks nothing about standard
  // output.
  EXPECT_NE(out.str().find(c.out), std::string::npos) << "stdout: " << out.str();
  // Unlike out, an empty err is strict: standard error must then be empty.
  if (c.err.empty())
    EXPECT_EQ(err.str(), "");
  else
    EXPECT_NE(err.str().find(c.err), std::string::npos) << "stderr: " << err.str();
  // Runs even after an earlier mismatch, so a failing case also reports the store's state.
  c.check(*registry);
}

// gtest names take only letters, digits and underscores, so everything else is dropped: "existing
// value, terminal says yes" becomes "existingvalueterminalsaysyes". The suite prefix keeps titles
// repeated across suites, such as "missing value" in Query and Delete, apart.
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  std::string name;
  // The cast keeps isalnum from receiving a negative char, which would be undefined behaviour.
  for (const char* p = info.param.title; *p; ++p)
    if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
  return name;
}

// ---- add ----

INSTANTIATE_TEST_SUITE_P(
    Add, ZarvoReg,
    ::testing::Values(
        Case{"dword decimal",
             {"add", kKey, "/v", "Count", "/t", "REG_DWORD", "/d", "13647"},
             0,
             kOk,
             "",
             ValueIs("Count", MakeDWordValue(13647))},
        Case{"dword hex any case",
             {"ADD", kKey, "/V", "Count", "/T", "reg_dword", "/D", "0x354F"},
             0,
             kOk,
             "",
             ValueIs("Count", MakeDWordValue(13647))},
        Case{"dword max",
             {"add", kKey, "/v", "C", "/t", "REG_DWORD", "/d", "4294967295"},
             0,
             kOk,
             "",
             ValueIs("C", MakeDWordValue(0xFFFFFFFF))},
        Case{"dword without data is zero",
             {"add", kKey, "/v", "C", "/t", "REG_DWORD"},
             0,
             kOk,
             "",
             ValueIs("C", MakeDWordValue(0))},
        Case{"dword overflow",
             {"add", kKey, "/v", "C", "/t", "REG_DWORD", "/d", "4294967296"},
             1,
             "",
             "ERROR: Invalid REG_DWORD data \"4294967296\"",
             ValueMissing("C")},
        Case{"dword not a number",
             {"add", kKey, "/v", "C", "/t", "REG_DWORD", "/d", "12abc"},
             1,
             "",
             "ERROR: Invalid REG_DWORD data",
             ValueMissing("C")},
        Case{"dword negative",
             {"add", kKey, "/v", "C", "/t", "REG_DWORD", "/d", "-1"},
             1,
             "",
             "ERROR: Invalid REG_DWORD data",
             ValueMissing("C")},
        Case{"dword bare 0x",
             {"add", kKey, "/v", "C", "/t", "REG_DWORD", "/d", "0x"},
             1,
             "",
             "ERROR: Invalid REG_DWORD data",
             ValueMissing("C")},
        Case{"qword max",
             {"add", kKey, "/v", "Q", "/t", "REG_QWORD", "/d", "18446744073709551615"},
             0,
             kOk,
             "",
             ValueIs("Q", MakeQWordValue(~0ull))},
        Case{"qword hex",
             {"add", kKey, "/v", "Q", "/t", "REG_QWORD", "/d", "0x100000000"},
             0,
             kOk,
             "",
             ValueIs("Q", MakeQWordValue(0x100000000ull))},
        Case{"qword overflow decimal",
             {"add", kKey, "/v", "Q", "/t", "REG_QWORD", "/d", "18446744073709551616"},
             1,
             "",
             "ERROR: Invalid REG_QWORD data",
             ValueMissing("Q")},
        Case{"qword overflow hex",
             {"add", kKey, "/v", "Q", "/t", "REG_QWORD", "/d", "0x10000000000000000"},
             1,
             "",
             "ERROR: Invalid REG_QWORD data",
             ValueMissing("Q")},
        Case{"sz is stored with windows size",
             {"add", kKey, "/v", "Text", "/d", "13647"},
             0,
             kOk,
             "",
             [](platform::Registry& r) {
               // 12 bytes fits the five characters plus a terminating null at two bytes each.
               EXPECT_EQ(Get(r, "Text")->data.size(), 12u);
               // Calls the returned Check directly to reuse its type and data comparison.
               ValueIs("Text", MakeStringValue("13647"))(r);
             }},
        Case{"password stored as given",
             {"add", kKey, "/v", "StatusLoginPassword", "/t", "REG_SZ", "/d", "s3cret", "/f"},
             0,
             kOk,
             "",
             ValueIs("StatusLoginPassword", MakeStringValue("s3cret"))},
        Case{"expand sz kept unexpanded",
             {"add", kKey, "/v", "E", "/t", "REG_EXPAND_SZ", "/d", "%SystemRoot%\\x"},
             0,
             kOk,
             "",
             ValueIs("E", MakeStringValue("%SystemRoot%\\x", RegType::ExpandSz))},
        Case{"multi sz default separator",
             {"add", kKey, "/v", "M", "/t", "REG_MULTI_SZ", "/d", "one\\0two\\0"},
             0,
             kOk,
             "",
             ValueIs("M", MakeMultiStringValue({"one", "two"}))},
        Case{"multi sz own separator",
             {"add", kKey, "/v", "M", "/t", "REG_MULTI_SZ", "/s", ",", "/d", "a,b\\0c"},
             0,
             kOk,
             "",
             ValueIs("M", MakeMultiStringValue({"a", "b\\0c"}))},
        Case{"multi sz empty item",
             {"add", kKey, "/v", "M", "/t", "REG_MULTI_SZ", "/d", "a\\0\\0b"},
             1,
             "",
             "ERROR: Invalid REG_MULTI_SZ data",
             ValueMissing("M")},
        Case{"separator with another type",
             {"add", kKey, "/v", "M", "/s", ",", "/d", "a,b"},
             1,
             "",
             "ERROR: /s is only valid with /t REG_MULTI_SZ",
             ValueMissing("M")},
        Case{"binary",
             {"add", kKey, "/v", "B", "/t", "REG_BINARY", "/d", "00aBfF"},
             0,
             kOk,
             "",
             ValueIs("B", MakeBinaryValue({0x00, 0xAB, 0xFF}))},
        Case{"binary odd digits",
             {"add", kKey, "/v", "B", "/t", "REG_BINARY", "/d", "abc"},
             1,
             "",
             "ERROR: Invalid REG_BINARY data",
             ValueMissing("B")},
        Case{"binary not hex",
             {"add", kKey, "/v", "B", "/t", "REG_BINARY", "/d", "zz"},
             1,
             "",
             "ERROR: Invalid REG_BINARY data",
             ValueMissing("B")},
        Case{"none",
             {"add", kKey, "/v", "N", "/t", "REG_NONE"},
             0,
             kOk,
             "",
             ValueIs("N", RegValue{RegType::None, {}})},
        Case{"bad type",
             {"add", kKey, "/v", "X", "/t", "REG_TEXT", "/d", "1"},
             1,
             "",
             "ERROR: Invalid type \"REG_TEXT\"",
             ValueMissing("X")},
        Case{"default value",
             {"add", kKey, "/ve", "/d", "dflt"},
             0,
             kOk,
             "",
             ValueIs("", MakeStringValue("dflt"))},
        Case{"type alone writes the default value",
             {"add", kKey, "/t", "REG_DWORD", "/d", "5"},
             0,
             kOk,
             "",
             ValueIs("", MakeDWordValue(5))},
        Case{"key alone",
             {"add", "HKLM\\Software\\New\\Deep"},
             0,
             kOk,
             "",
             KeyExists("software\\new\\deep")},
        Case{"long hive name any case",
             {"add", "hkey_local_machine\\SOFTWARE\\orvelletamsk\\zarvocallerid\\V1\\", "/v", "P",
              "/d", "x"},
             0,
             kOk,
             "",
             ValueIs("P", MakeStringValue("x"))},
        Case{"other hive",
             {"add", "HKCU\\Software\\T", "/v", "P", "/d", "x"},
             0,
             kOk,
             "",
             [](platform::Registry& r) {
               // The current-user hive holds the value and the machine hive gains no such key, so
               // the two hives stay separate.
               EXPECT_TRUE(Get(r, "P", "Software\\T", RegHive::CurrentUser).has_value());
               EXPECT_FALSE(r.KeyExists(RegHive::LocalMachine, "Software\\T"));
             }},
        Case{"invalid hive",
             {"add", "HKXX\\Software", "/v", "P", "/d", "x"},
             1,
             "",
             "ERROR: Invalid key name.",
             KeyExists("Software\\T", false)},
        Case{"empty key name inside",
             {"add", "HKLM\\Software\\\\X", "/v", "P", "/d", "x"},
             1,
             "",
             "ERROR: Invalid key name."},
        Case{"both v and ve",
             {"add", kKey, "/v", "A", "/ve", "/d", "x"},
             1,
             "",
             "ERROR: Invalid syntax.",
             ValueMissing("A")},
        Case{"unknown option", {"add", kKey, "/v", "A", "/x"}, 1, "", "ERROR: Invalid syntax."},
        Case{"option without its value", {"add", kKey, "/v"}, 1, "", "ERROR: Invalid syntax."},
        Case{"existing value without f in a script",
             {"add", kKey, "/v", "name", "/d", "new"},
             1,
             "",
             "ERROR: Overwriting the existing value name needs /f",
             Unchanged()},
        Case{"existing value with f",
             {"add", kKey, "/v", "name", "/d", "new", "/f"},
             0,
             kOk,
             "",
             [](platform::Registry& r) {
               // The command spelled the name "name", yet the value is found as "Name": matching
               // ignores case.
               ValueIs("Name", MakeStringValue("new"))(r);
               // Names must equal the seeded list in listing order, so the overwrite neither added
               // an entry nor changed the stored spelling or position.
               auto key = r.OpenKey(RegHive::LocalMachine, kPath, platform::RegAccess::ReadOnly);
               // First spelling, same place.
               EXPECT_EQ(key->ValueNames(), fakes::InRegistryListingOrder(kSeededNames));
             }},
        Case{"existing value, terminal says yes",
             {"add", kKey, "/v", "Name", "/d", "new"},
             0,
             "Value Name exists, overwrite(Yes/No)? " + std::string(kOk),
             "",
             ValueIs("Name", MakeStringValue("new")),
             true,
             "Yes\n"},
        Case{"existing value, terminal says no",
             {"add", kKey, "/v", "Name", "/d", "new"},
             1,
             "Value Name exists, overwrite(Yes/No)? ",
             "",
             Unchanged(),
             true,
             "n\n"},
        Case{"new value needs no f",
             {"add", kKey, "/v", "Fresh", "/d", "v"},
             0,
             kOk,
             "",
             ValueIs("Fresh", MakeStringValue("v"))}),
    CaseName);

// ---- query ----

// The seeded values' lines, in the order the registry lists them.
std::vector<std::string> SeededValueLines() {
  // Keyed by name because the order comes from InRegistryListingOrder, not from Seed. 0x354f is
  // the seeded 13647: 3·4096 + 5·256 + 4·16 + 15.
  const std::map<std::string, std::string> lines = {
      {"Port", "    Port    REG_DWORD    0x354f\n"},
      {"Name", "    Name    REG_SZ    old\n"},
      {"List", "    List    REG_MULTI_SZ    a\\0b\n"},
      {"Blob", "    Blob    REG_BINARY    01AB\n"},
      {"Big", "    Big    REG_QWORD    0x1122334455667788\n"}};
  std::vector<std::string> listed;
  // at() throws for a seeded name missing from the map, which exposes kSeededNames and this map
  // drifting apart.
  for (const std::string& name : fakes::InRegistryListingOrder(kSeededNames))
    listed.push_back(lines.at(name));
  return listed;
}

// Built once at startup. It holds a blank line and the key's full hive name, then its value lines,
// then a blank line and the subkey's name without its values, because the query is not recursive.
const std::string kSeededListing = [] {
  std::string listing = "\nHKEY_LOCAL_MACHINE\\Software\\OrvelleTamsk\\ZarvoCallerID\\v1\n";
  for (const std::string& line : SeededValueLines()) listing += line;
  return listing + "\nHKEY_LOCAL_MACHINE\\Software\\OrvelleTamsk\\ZarvoCallerID\\v1\\Sub\n";
}();

// Expected outputs are substrings. "recursive" needs only the last seeded line followed by the
// subkey block, and "one value any case" asks for PORT but expects the stored spelling Port.
// "search below" starts at Software, finds Inner case-insensitively in a subkey further down and
// reports the match count. The current-user hive holds none of the seeded keys, so it reports not
// found.
INSTANTIATE_TEST_SUITE_P(
    Query, ZarvoReg,
    ::testing::Values(
        Case{"key", {"query", kKey}, 0, kSeededListing, ""},
        Case{"one value any case",
             {"query", kKey, "/v", "PORT"},
             0,
             "\nHKEY_LOCAL_MACHINE\\Software\\OrvelleTamsk\\ZarvoCallerID\\v1\n"
             "    Port    REG_DWORD    0x354f\n\n",
             ""},
        Case{"unset default value",
             {"query", kKey, "/ve"},
             0,
             "    (Default)    REG_SZ    (value not set)\n",
             ""},
        Case{"recursive",
             {"query", kKey, "/s"},
             0,
             SeededValueLines().back() +
                 "\n"
                 "HKEY_LOCAL_MACHINE\\Software\\OrvelleTamsk\\ZarvoCallerID\\v1\\Sub\n"
                 "    Inner    REG_EXPAND_SZ    x\n\n",
             ""},
        Case{"search below",
             {"query", "HKLM\\Software", "/v", "inner", "/s"},
             0,
             "HKEY_LOCAL_MACHINE\\Software\\OrvelleTamsk\\ZarvoCallerID\\v1\\Sub\n"
             "    Inner    REG_EXPAND_SZ    x\n\nEnd of search: 1 match(es) found.\n",
             ""},
        Case{"missing key", {"query", "HKLM\\Software\\Nope"}, 1, "", kNotFound},
        Case{"missing value", {"query", kKey, "/v", "Nope"}, 1, "", kNotFound},
        Case{
            "other hive is separate", {"query", "HKCU\\Software\\OrvelleTamsk"}, 1, "", kNotFound}),
    CaseName);

// ---- delete ----

INSTANTIATE_TEST_SUITE_P(
    Delete, ZarvoReg,
    ::testing::Values(
        Case{
            "value with f", {"delete", kKey, "/v", "port", "/f"}, 0, kOk, "", ValueMissing("Port")},
        Case{"value without f in a script",
             {"delete", kKey, "/v", "Port"},
             1,
             "",
             "ERROR: Deleting the value Port needs /f",
             ValueIs("Port", MakeDWordValue(13647))},
        Case{"value, terminal says yes",
             {"delete", kKey, "/v", "Port"},
             0,
             "Delete the registry value Port (Yes/No)? " + std::string(kOk),
             "",
             ValueMissing("Port"),
             true,
             "y\n"},
        Case{"missing value", {"delete", kKey, "/v", "Nope", "/f"}, 1, "", kNotFound},
        Case{"unset default value", {"delete", kKey, "/ve", "/f"}, 1, "", kNotFound},
        Case{"all values",
             {"delete", kKey, "/va", "/f"},
             0,
             kOk,
             "",
             [](platform::Registry& r) {
               // /va clears the key's values but keeps the key itself.
               auto key = r.OpenKey(RegHive::LocalMachine, kPath, platform::RegAccess::ReadOnly);
               EXPECT_TRUE(key->ValueNames().empty());
               // The Sub subkey survives, so /va touches values only.
               EXPECT_EQ(key->SubKeyNames(), std::vector<std::string>{"Sub"});
             }},
        Case{"key with subkeys",
             {"delete", "HKLM\\Software\\OrvelleTamsk", "/f"},
             0,
             kOk,
             "",
             [](platform::Registry& r) {
               // Deleting a key with subkeys removes the whole tree under it.
               EXPECT_FALSE(r.KeyExists(RegHive::LocalMachine, "Software\\OrvelleTamsk"));
               // The parent of the deleted key remains.
               EXPECT_TRUE(r.KeyExists(RegHive::LocalMachine, "Software"));
             }},
        Case{"key without f in a script",
             {"delete", kKey},
             1,
             "",
             "ERROR: Deleting the key HKEY_LOCAL_MACHINE\\Software\\OrvelleTamsk\\ZarvoCallerID\\v1"
             " needs /f",
             KeyExists(kPath)},
        Case{"key, terminal says no",
             {"delete", kKey},
             1,
             "Permanently delete the registry key ",
             "",
             KeyExists(kPath),
             true,
             "no\n"},
        Case{"missing key", {"delete", "HKLM\\Software\\Nope", "/f"}, 1, "", kNotFound},
        Case{"v and va",
             {"delete", kKey, "/v", "Port", "/va", "/f"},
             1,
             "",
             "ERROR: Invalid syntax.",
             ValueIs("Port", MakeDWordValue(13647))}),
    CaseName);

// ---- usage and unknown commands ----

INSTANTIATE_TEST_SUITE_P(
    Usage, ZarvoReg,
    ::testing::Values(Case{"no arguments", {}, 1, "zarvo-reg Operation [Parameter List]", ""},
                      Case{"help", {"/?"}, 0, "[ ADD | QUERY | DELETE | IMPORT | EXPORT ]", ""},
                      Case{"add help", {"add", "/?"}, 0, "scripts must pass /f", ""},
                      Case{"unknown command", {"copy", kKey}, 1, "", "ERROR: Invalid syntax."},
                      Case{"key missing from command",
                           {"query"},
                           1,
                           "",
                           "ERROR: Invalid syntax.\nType \"zarvo-reg query /?\" for usage."}),
    CaseName);

// Checks FormatValueData, the text query prints for a value's data.
TEST(ZarvoRegData, ShowsEachTypeAsRegExeDoes) {
  // A local type that hides the parameterized Case above.
  struct Case {
    RegValue value;
    std::string shown;
  };
  // Numbers print as lowercase hex without padding, so 0 shows as 0x0. Binary and REG_NONE data
  // print as uppercase byte pairs, and multi-strings are joined by a literal \0. A DWORD whose
  // data is not four bytes falls back to the byte form.
  const std::vector<Case> cases = {
      {MakeStringValue("a b"), "a b"},
      {MakeStringValue("%X%", RegType::ExpandSz), "%X%"},
      {MakeMultiStringValue({"x", "y", "z"}), "x\\0y\\0z"},
      {MakeDWordValue(0), "0x0"},
      {MakeDWordValue(0xFFFFFFFF), "0xffffffff"},
      {MakeQWordValue(0x354F), "0x354f"},
      {MakeBinaryValue({0x00, 0x0F, 0xF0}), "000FF0"},
      {RegValue{RegType::None, {0x41, 0x00}}, "4100"},
      {RegValue{RegType::DWord, {1, 2}}, "0102"},  // not 4 bytes: shown as bytes
  };
  // Compared whole, so any added padding, spacing or separator fails.
  for (const auto& c : cases) EXPECT_EQ(FormatValueData(c.value), c.shown);
}

}  // namespace
}  // namespace zarvo::tools
