// reg_key_info_test.cpp - TRegKeyInfo's lookups, text forms and updates, and LoadRegFile.
#include <gtest/gtest.h>

#include "setup/regfile/reg_file.h"
#include "tests/fakes/temp_root.h"

namespace zarvo::setup {
namespace {

// A model holding one value of each kind, plus a duplicate name.
void Fill(TRegKeyInfo& info) {
  // Fill's order fixes the indexes the tests use: Port is 0, the first "Name" is 2 and "NAME" is
  // 6, nine values in all, so a new line here shifts the expected indexes and counts below.
  info.AddValue("Port", rvtDWord, uint32_t{13647});
  info.AddValue("Blob", rvtBinary, std::vector<uint8_t>{1, 171, 255});
  info.AddValue("Name", rvtString, std::string("first"));
  info.AddValue("Path", rvtExpandString, std::string("25,00,00,00"));
  info.AddValue("List", rvtMultiString, std::string("41,00,00,00"));
  // The QWORD value is held as comma-separated hex text, and the lookups hand that text back
  // unchanged.
  info.AddValue("Big", rvtQWord, std::string("01,00,00,00,00,00,00,00"));
  info.AddValue("NAME", rvtString, std::string("second"));
  info.AddValue("Empty", rvtBinary, std::vector<uint8_t>{});
  // An rvtNone value keeps its text in the model, yet every lookup shows it as an empty string.
  info.AddValue("Odd", rvtNone, std::string("never shown"));
}

// Each name is looked up in two ways, and names match without regard to ASCII case: "port" finds
// "Port", and "name" finds the first "Name" (index 2), not "NAME". Binary data comes back as
// upper-case hex pairs split by one space, so {1, 171, 255} becomes "01 AB FF", and an empty blob
// becomes "". A name not in the model gives rvtNone and "".
TEST(RegKeyInfoTest, GetValueByKeyExGivesEachKindAsText) {
  TRegKeyInfo info("x.reg");
  Fill(info);
  const struct {
    const char* name;
    TRegValueType type;
    const char* text;
  } cases[] = {
      {"Port", rvtDWord, "13647"},
      {"port", rvtDWord, "13647"},
      {"Blob", rvtBinary, "01 AB FF"},
      {"Empty", rvtBinary, ""},
      {"name", rvtString, "first"},
      {"Path", rvtExpandString, "25,00,00,00"},
      {"List", rvtMultiString, "41,00,00,00"},
      {"Big", rvtQWord, "01,00,00,00,00,00,00,00"},
      {"Odd", rvtNone, ""},
      {"Missing", rvtNone, ""},
  };
  for (const auto& c : cases) {
    // The type starts as rvtString so that the check below proves the call overwrites it, even
    // with rvtNone for "Odd" and "Missing".
    TRegValueType type = rvtString;
    EXPECT_EQ(info.GetValueByKeyEx(c.name, type), c.text) << c.name;
    EXPECT_EQ(type, c.type) << c.name;
    // GetValueByKey must give the same text as GetValueByKeyEx, only without the type.
    EXPECT_EQ(info.GetValueByKey(c.name), c.text) << c.name;
  }
  // A DWORD is shown as unsigned decimal, so the largest 32-bit value prints as 4294967295 and not
  // as -1.
  TRegKeyInfo big("");
  big.AddValue("N", rvtDWord, uint32_t{4294967295u});
  EXPECT_EQ(big.GetValueByKey("N"), "4294967295");
}

TEST(RegKeyInfoTest, NamesAndIndexes) {
  TRegKeyInfo info("x.reg");
  EXPECT_EQ(info.Path(), "x.reg");
  EXPECT_EQ(info.RegistryPath(), "");
  Fill(info);
  EXPECT_EQ(info.Count(), 9);
  EXPECT_EQ(info.GetKeyNameByIndex(0), "Port");
  EXPECT_EQ(info.GetKeyNameByIndex(6), "NAME");
  // An index out of range, either below zero or equal to Count(), gives an empty name and no
  // exception, while ValueAt below throws std::out_of_range for the same kind of index.
  EXPECT_EQ(info.GetKeyNameByIndex(-1), "");
  EXPECT_EQ(info.GetKeyNameByIndex(info.Count()), "");
  EXPECT_EQ(info.FindValueByName("NAME"), 2) << "the first match, ASCII case ignored";
  EXPECT_EQ(info.FindValueByName("nope"), -1);
  EXPECT_THROW(info.ValueAt(9), std::out_of_range);
}

TEST(RegKeyInfoTest, UpdateValueAutoConvertsToTheExistingType) {
  // A DWORD accepts decimal digits or a hex number after "0x" or "$". Only a lower-case x is
  // taken, so "0X10" is refused. "-1" wraps to 4294967295, and 4294967296 keeps its low 32 bits,
  // giving 0. Binary text is split on single spaces: "0A  0B" has an empty token between its two
  // spaces, which becomes 00, and "1ff" keeps its low byte FF. String kinds and the QWORD take the
  // text unchanged. Any refusal returns false and leaves the old value shown.
  const struct {
    const char* name;
    const char* text;
    bool result;
    const char* shown;  // GetValueByKey afterwards
  } cases[] = {
      {"Port", "0x10", true, "16"},
      {"Port", "$10", true, "16"},
      {"Port", "99", true, "99"},
      {"Port", "-1", true, "4294967295"},
      {"Port", "4294967296", true, "0"},  // the low 32 bits
      {"Port", "0X10", false, "13647"},
      {"Port", "", false, "13647"},
      {"Port", " 5", false, "13647"},
      {"Port", "0x", false, "13647"},
      {"Port", "12a", false, "13647"},
      {"Blob", "0A  0B", true, "0A 00 0B"},
      {"Blob", "1ff 7", true, "FF 07"},
      {"Blob", "0A zz", false, "01 AB FF"},
      {"Blob", "", true, ""},
      {"Name", "", true, ""},
      {"Name", "new text", true, "new text"},
      {"Path", "%ROOT%", true, "%ROOT%"},
      {"Big", "x", true, "x"},
      {"Odd", "1", false, ""},
  };
  for (const auto& c : cases) {
    // A fresh model for each case, so every case starts from Fill's values and not from an earlier
    // update.
    TRegKeyInfo info("");
    Fill(info);
    EXPECT_EQ(info.UpdateValueAuto(c.name, c.text), c.result) << c.name << " <- " << c.text;
    EXPECT_EQ(info.GetValueByKey(c.name), c.shown) << c.name << " <- " << c.text;
    EXPECT_EQ(info.Count(), 9) << "an existing value is updated, never added";
  }
  // The duplicate name: the first value is the one updated.
  TRegKeyInfo info("");
  Fill(info);
  EXPECT_TRUE(info.UpdateValueAuto("name", "changed"));
  // Index 2 is the first "Name" and index 6 is "NAME", so only the earlier of the two duplicates
  // changed.
  EXPECT_EQ(info.ValueAt(2).StringValue, "changed");
  EXPECT_EQ(info.ValueAt(6).StringValue, "second");
}

TEST(RegKeyInfoTest, UpdateValueAutoAddsAMissingValueByItsText) {
  // When the name is missing, the text decides the new type. Decimal, "0x" or "$" text that fits
  // in 32 bits becomes a DWORD, but 4294967296 and -1 become strings; an existing DWORD would have
  // wrapped them instead. Text with an even count of non-space characters is taken as hex bytes
  // and is refused, with nothing added, when it does not decode ("Hello World" has ten letters).
  // An odd count, as in "abc de" or "plain", and the empty text are added as strings.
  const struct {
    const char* text;
    bool result;
    TRegValueType type;  // rvtNone: nothing added
    const char* shown;
  } cases[] = {
      {"42", true, rvtDWord, "42"},
      {"0xFFFFFFFF", true, rvtDWord, "4294967295"},
      {"$10", true, rvtDWord, "16"},
      {"4294967296", true, rvtString, "4294967296"},
      {"-1", true, rvtString, "-1"},
      {"0A 0B", true, rvtBinary, "0A 0B"},
      {"0A  0B", true, rvtBinary, "0A 00 0B"},
      {"Hello World", false, rvtNone, ""},
      {"abc de", true, rvtString, "abc de"},  // odd count of non-space characters
      {"plain", true, rvtString, "plain"},
      {"", true, rvtString, ""},
  };
  for (const auto& c : cases) {
    TRegKeyInfo info("");
    EXPECT_EQ(info.UpdateValueAuto("New", c.text), c.result) << c.text;
    // The type is left unset here because the call always assigns it, with rvtNone when nothing
    // was added.
    TRegValueType type;
    EXPECT_EQ(info.GetValueByKeyEx("New", type), c.shown) << c.text;
    EXPECT_EQ(type, c.type) << c.text;
    EXPECT_EQ(info.Count(), c.type == rvtNone ? 0 : 1) << c.text;
  }
}

// The typed overloads replace both the data and the type, whatever the value held before: Name
// becomes an expand string, Blob becomes a DWORD and Port becomes binary. A missing name is
// appended, so Count goes from 9 to 10.
TEST(RegKeyInfoTest, UpdateValueOverloadsSetTypeAndData) {
  TRegKeyInfo info("");
  Fill(info);
  EXPECT_TRUE(info.UpdateValue("Name", std::string("t"), rvtExpandString));
  EXPECT_TRUE(info.UpdateValue("Blob", uint32_t{7}));
  EXPECT_TRUE(info.UpdateValue("Port", std::vector<uint8_t>{9}));
  EXPECT_TRUE(info.UpdateValue("Added", uint32_t{1}));
  TRegValueType type;
  EXPECT_EQ(info.GetValueByKeyEx("Name", type), "t");
  EXPECT_EQ(type, rvtExpandString);
  EXPECT_EQ(info.GetValueByKeyEx("Blob", type), "7");
  EXPECT_EQ(type, rvtDWord);
  EXPECT_EQ(info.GetValueByKeyEx("Port", type), "09");
  EXPECT_EQ(type, rvtBinary);
  EXPECT_EQ(info.GetValueByKeyEx("Added", type), "1");
  EXPECT_EQ(info.Count(), 10);
}

class LoadRegFileTest : public ::testing::Test {
 protected:
  // Every trace line the reg-file code emits is collected in FTrace for the test to compare.
  void SetUp() override {
    SetRegTraceObserverForTesting([this](const std::string& line) { FTrace.push_back(line); });
  }
  // The observer captures this fixture, so it is cleared before the fixture and its FTrace are
  // destroyed.
  void TearDown() override { SetRegTraceObserverForTesting(nullptr); }
  fakes::TempRoot FRoot;
  std::vector<std::string> FTrace;
};

// LoadRegFile replaces the model's values with those of every section merged together, and
// RegistryPath takes the header of the last section. "Old" is gone afterwards, "dword:10" is read
// as hex (16), and hex(2) data is shown as its comma-separated hex text.
TEST_F(LoadRegFileTest, MergesAllSectionsUnderTheLastKeyPath) {
  const std::string path = FRoot.WriteFile("s.reg",
                                           "[HKEY_LOCAL_MACHINE\\A]\n\"Port\"=dword:10\n"
                                           "\"Blob\"=hex:01,02\n\"Path\"=hex(2):41,00\n"
                                           "[HKEY_LOCAL_MACHINE\\B]\n\"Name\"=\"n\"\n");
  TRegKeyInfo info(path);
  info.AddValue("Old", rvtString, std::string("dropped"));
  ASSERT_TRUE(LoadRegFile(info));
  EXPECT_EQ(info.RegistryPath(), "HKEY_LOCAL_MACHINE\\B");
  ASSERT_EQ(info.Count(), 4);
  EXPECT_EQ(info.GetValueByKey("Port"), "16");
  EXPECT_EQ(info.GetValueByKey("Blob"), "01 02");
  EXPECT_EQ(info.GetValueByKey("Path"), "41,00");
  EXPECT_EQ(info.GetValueByKey("Name"), "n");
  EXPECT_EQ(info.FindValueByName("Old"), -1);
}

// Three failures: an empty path, a file that does not exist, and a DWORD that does not parse. Each
// one traces a single line, and the parse failure leaves the model's values and registry path
// exactly as they were before the call.
TEST_F(LoadRegFileTest, FailuresLeaveTheModelAsItWas) {
  TRegKeyInfo none("");
  EXPECT_FALSE(LoadRegFile(none));
  TRegKeyInfo missing(FRoot.path() + "/gone.reg");
  EXPECT_FALSE(LoadRegFile(missing));
  TRegKeyInfo bad(FRoot.WriteFile("bad.reg", "[HKEY_LOCAL_MACHINE\\A]\n\"N\"=dword:xyz\n"));
  bad.AddValue("Kept", rvtString, std::string("k"));
  bad.SetRegistryPath("HKEY_LOCAL_MACHINE\\Before");
  EXPECT_FALSE(LoadRegFile(bad));
  EXPECT_EQ(bad.GetValueByKey("Kept"), "k");
  EXPECT_EQ(bad.RegistryPath(), "HKEY_LOCAL_MACHINE\\Before");
  EXPECT_EQ(FTrace, (std::vector<std::string>{"Not any .Reg file was found.",
                                              "File not found: " + FRoot.path() + "/gone.reg",
                                              "Error: 'xyz' is not a valid integer value"}));
}

}  // namespace
}  // namespace zarvo::setup
