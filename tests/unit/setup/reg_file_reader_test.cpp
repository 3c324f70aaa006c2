// reg_file_reader_test.cpp - what ParseRegFile makes of .reg text, in every encoding and in bad
// input.
//
// One table of file texts and the sections they give, rendered compactly:
// "[path]" per section, then "name=<kind>:<value as text>" per value, kinds
// s (string), d (dword), b (binary), e/m/q (the hexadecimal kinds kept as
// text). A case whose expectation is "!" must end the read with
// EConvertError.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <fstream>
#include <random>

#include "common/text/utf.h"
#include "platform/paths.h"
#include "setup/regfile/reg_file.h"
#include "tests/fakes/process_memory.h"
#include "tests/fakes/temp_root.h"

namespace zarvo::setup {
namespace {

// Flattens sections into the compact form the header describes, one line per section, and checks
// along the way that each section's Path equals its RegistryPath.
std::string Render(const TRegKeyList& sections) {
  std::string out;
  for (const auto& section : sections) {
    out += "[" + section->Path() + "]";
    EXPECT_EQ(section->Path(), section->RegistryPath());
    for (int i = 0; i < section->Count(); ++i) {
      const TRegValue& v = section->ValueAt(i);
      // Indexed by DataType's numeric value, so the letters must stay in TRegValueType's order.
      static const char kKinds[] = "sdbemqn";
      // Out-parameter that GetValueByKeyEx requires; its value is not used.
      TRegValueType type;
      out += " " + v.Name + "=" + kKinds[v.DataType] + ":";
      // A value name may repeat: render by index, not through the lookup.
      switch (v.DataType) {
        case rvtDWord: out += std::to_string(v.DWordValue); break;
        // Binary data is printed through a one-value TRegKeyInfo, so it appears as GetValueByKeyEx
        // renders bytes: uppercase pairs separated by spaces, as in "01 02 03 04" or "0A".
        case rvtBinary: {
          TRegKeyInfo one("");
          one.AddValue("x", rvtBinary, v.BinaryValue);
          out += one.GetValueByKeyEx("x", type);
          break;
        }
        // Strings and the three hexadecimal kinds kept as text print their stored text unchanged.
        default: out += v.StringValue; break;
      }
    }
    out += "\n";
  }
  return out;
}

class RegFileTest : public ::testing::Test {
 protected:
  // Writes the bytes under the temporary root and returns the file's path.
  std::string Write(const std::string& bytes, const std::string& name = "settings.reg") {
    return FRoot.WriteFile(name, bytes);
  }
  // Turns EConvertError into "!" so failing reads sit in the same table as good ones. Any other
  // exception still fails the test.
  std::string Parse(const std::string& bytes) {
    try {
      return Render(ParseRegFile(Write(bytes)));
    } catch (const EConvertError&) {
      return "!";
    }
  }
  fakes::TempRoot FRoot;
};

// Optional on the first line; the table shows the same text on a later line is simply ignored.
constexpr char kHeader[] = "Windows Registry Editor Version 5.00\n\n";
constexpr char kKey[] = "[HKEY_LOCAL_MACHINE\\Software\\T]\n";
// How kKey's section renders, before its values.
constexpr char kOut[] = "[HKEY_LOCAL_MACHINE\\Software\\T]";

struct ParseCase {
  const char* name;
  std::string text;
  std::string expected;
};

TEST_F(RegFileTest, ParseRegFileFollowsTheReaderRules) {
  const std::string k = kKey;
  const std::string o = kOut;
  // dword:0000354f is 0x354f, so 13647, and dword:1A is 26. A dword that is empty, not hexadecimal
  // or wider than 32 bits ends the whole read with "!", as does a bad hex pair, while an odd last
  // hex digit is dropped. A blank before "=" makes the line ignored; a blank only after it makes
  // the rest, quotes included, an unquoted string.
  const ParseCase cases[] = {
      {"header", kHeader + k + "\"Port\"=dword:0000354f\n", o + " Port=d:13647\n"},
      {"no header", k + "\"Port\"=dword:0000354f\n", o + " Port=d:13647\n"},
      {"header on the second line is an ignored line",
       "\n" + std::string(kHeader) + k + "\"A\"=\"x\"\n", o + " A=s:x\n"},
      {"dword all ones", k + "\"N\"=dword:ffffffff\n", o + " N=d:4294967295\n"},
      {"dword short", k + "\"N\"=dword:1A\n", o + " N=d:26\n"},
      {"dword empty ends the read", k + "\"N\"=dword:\n", "!"},
      {"dword not hexadecimal ends the read", k + "\"A\"=\"x\"\n\"N\"=dword:12g4\n", "!"},
      {"dword above 32 bits ends the read", k + "\"N\"=dword:100000000\n", "!"},
      {"doubled backslashes kept", k + "\"P\"=\"C:\\\\Logs\\\\h.json\"\n",
       o + " P=s:C:\\\\Logs\\\\h.json\n"},
      {"backslash before a quote kept", k + "\"P\"=\"a\\\"b\"\n", o + " P=s:a\\\"b\n"},
      {"blanks around = ignore the line", k + "\"A\" = \"x\"\n\"B\" =\"y\"\n\"C\"= \"z\"\n",
       o + " C=s: \"z\"\n"},
      {"default value line ignored", k + "@=\"x\"\n\"A\"=\"y\"\n", o + " A=s:y\n"},
      {"unquoted data is a string", k + "\"A\"=b\n", o + " A=s:b\n"},
      {"deletion mark is the string -", k + "\"A\"=-\n", o + " A=s:-\n"},
      {"empty data ignores the line", k + "\"A\"=\n", o + "\n"},
      {"quoted empty string", k + "\"A\"=\"\"\n", o + " A=s:\n"},
      {"hex continuation", k + "\"B\"=hex:01,02,\\\n  03,04\n", o + " B=b:01 02 03 04\n"},
      {"hex empty", k + "\"B\"=hex:\n", o + " B=b:\n"},
      {"hex odd last digit dropped", k + "\"B\"=hex:01,0\n", o + " B=b:01\n"},
      {"hex bad pair ends the read", k + "\"A\"=\"x\"\n\"B\"=hex:0g\n", "!"},
      {"bad pair in a continuation ends the read", k + "\"B\"=hex:01,\\\n  zz\n", "!"},
      {"capital prefixes are strings", k + "\"A\"=DWORD:1\n\"B\"=HEX:01\n",
       o + " A=s:DWORD:1 B=s:HEX:01\n"},
      {"value before the first key ignored", "\"A\"=\"x\"\n" + k + "\"B\"=\"y\"\n", o + " B=s:y\n"},
      {"empty key path", "[]\n\"A\"=\"x\"\n", "[] A=s:x\n"},
      {"two sections", k + "\"A\"=\"1\"\n[HKEY_CURRENT_USER\\X]\n\"B\"=dword:2\n",
       o + " A=s:1\n[HKEY_CURRENT_USER\\X] B=d:2\n"},
      {"duplicate names both kept", k + "\"A\"=\"1\"\n\"a\"=\"2\"\n", o + " A=s:1 a=s:2\n"},
      {"comments and blank lines skipped", k + "; \"A\"=\"no\"\n\n   \n\t\"B\"=\"yes\"  \n",
       o + " B=s:yes\n"},
      {"key path kept untrimmed", "[ HKEY_LOCAL_MACHINE\\S ]\n\"A\"=\"x\"\n",
       "[ HKEY_LOCAL_MACHINE\\S ] A=s:x\n"},
      {"minus key accepted by the reader", "[-HKEY_LOCAL_MACHINE\\S]\n\"A\"=\"x\"\n",
       "[-HKEY_LOCAL_MACHINE\\S] A=s:x\n"},
      {"hexadecimal kinds kept as text",
       k + "\"E\"=hex(2):41,00,00,00\n\"M\"=hex(7):41,00,\\\n  00,00,00,00\n\"Q\"=hex(b):01,00\n",
       o + " E=e:41,00,00,00 M=m:41,00,00,00,00,00 Q=q:01,00\n"},
      {"indented lines after a hex value belong to it",
       k + "\"B\"=hex:01,\\\n  [HKEY_CURRENT_USER\\X]\n", "!"},
      {"a line without two spaces ends a hex value", k + "\"B\"=hex:01,\\\n 02\n\"C\"=\"c\"\n",
       o + " B=b:01 C=s:c\n"},
      {"comment ends a hex value", k + "\"B\"=hex:01\n;  x\n  02\n", o + " B=b:01\n"},
      {"CR line ends", "[HKEY_LOCAL_MACHINE\\Software\\T]\r\"A\"=\"1\"\r\"B\"=\"2\"\r",
       o + " A=s:1 B=s:2\n"},
      {"CR LF line ends", "[HKEY_LOCAL_MACHINE\\Software\\T]\r\n\"A\"=hex:01,\\\r\n  02\r\n",
       o + " A=b:01 02\n"},
      {"name with spaces and equal signs", k + "\"a = b\"=\"c=d\"\n", o + " a = b=s:c=d\n"},
      {"no final line end", k + "\"A\"=hex:0a", o + " A=b:0A\n"},
  };
  // Each mismatch is reported with its case name.
  for (const ParseCase& c : cases) EXPECT_EQ(Parse(c.text), c.expected) << c.name;
}

// Encodes UTF-8 text as UTF-16 in the chosen byte order, starting with that order's byte order
// mark. Characters outside the basic plane become two units.
std::string Utf16(const std::string& utf8, bool little_endian) {
  std::string out = little_endian ? "\xFF\xFE" : "\xFE\xFF";
  for (char16_t u : text::Utf8ToUtf16(utf8)) {
    const char lo = static_cast<char>(u & 0xFF);
    const char hi = static_cast<char>(u >> 8);
    out += little_endian ? std::string{lo, hi} : std::string{hi, lo};
  }
  return out;
}

// The same text, with CR LF line ends, must give one and the same result under each of the three
// marks.
TEST_F(RegFileTest, ByteOrderMarksSelectTheEncoding) {
  // Persian text and a character outside the basic plane (a surrogate pair
  // in UTF-16) come through unchanged.
  const std::string text = std::string(kHeader) + kKey +
                           "\"Name\"=\"سرویس \xF0\x9F\x93\x9E\"\r\n\"Port\"=dword:0000354f\r\n";
  const std::string expected = std::string(kOut) + " Name=s:سرویس \xF0\x9F\x93\x9E Port=d:13647\n";
  EXPECT_EQ(Parse(Utf16(text, true)), expected) << "UTF-16LE";
  EXPECT_EQ(Parse(Utf16(text, false)), expected) << "UTF-16BE";
  EXPECT_EQ(Parse("\xEF\xBB\xBF" + text), expected) << "UTF-8";
}

TEST_F(RegFileTest, WithoutAMarkTheLocaleCharacterSetApplies) {
  const std::string text = std::string(kHeader) + kKey + "\"Name\"=\"سرویس\"\n";
  // Querying with nullptr returns a string that a later setlocale call may overwrite, so it is
  // copied into saved before the locale changes.
  const char* previous = std::setlocale(LC_ALL, nullptr);
  const std::string saved = previous != nullptr ? previous : "C";
  // The test needs a UTF-8 locale to exist; without one it stops here, before anything has
  // changed.
  ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
  EXPECT_EQ(Parse(text), std::string(kOut) + " Name=s:سرویس\n");
  std::setlocale(LC_ALL, "C");
  // In an ASCII locale each of the ten bytes is replaced.
  std::string replaced;
  for (int i = 0; i < 10; ++i) replaced += "\xEF\xBF\xBD";
  EXPECT_EQ(Parse(text), std::string(kOut) + " Name=s:" + replaced + "\n");
  // Restores the locale saved at the start, so later tests run in the one they began with.
  std::setlocale(LC_ALL, saved.c_str());
}

// The odd byte after the last whole unit is dropped. So is the lone digit 0 ending the hex data,
// leaving 01 02.
TEST_F(RegFileTest, TruncatedUtf16KeepsWhatIsWhole) {
  std::string bytes = Utf16(std::string(kKey) + "\"B\"=hex:01,02,0", true);
  bytes += '\x41';  // half a UTF-16 unit
  EXPECT_EQ(Parse(bytes), std::string(kOut) + " B=b:01 02\n");
  // A lone high surrogate at the end becomes U+FFFD, not a crash.
  std::string lone = Utf16(std::string(kKey) + "\"A\"=x", true) + "\x3D\xD8";
  EXPECT_EQ(Parse(lone), std::string(kOut) + " A=s:x\xEF\xBF\xBD\n");
}

// After the two mark bytes, the pair starts at byte 2 + 2 × pad, so pad 32767 puts it exactly at
// byte 65536, the first block's end. The range 32750 to 32789 moves both the pair and the lone
// surrogate across that boundary.
TEST_F(RegFileTest, SurrogatesAcrossTheReadBlocksDecodeAsInOneBlock) {
  // The file is read in 64 KiB blocks; shifting the text unit by unit
  // around the first block's end puts each surrogate on both sides of it.
  const std::string prefix = std::string(kKey) + "\"A\"=\"";
  for (size_t pad = 32750; pad < 32790; ++pad) {
    // The prefix is ASCII, one unit per character, so prefix plus filler is always pad units.
    const std::string filler(pad - prefix.size(), 'x');
    // A pair, then a lone high surrogate before an ordinary character.
    std::string bytes = Utf16(prefix + filler + "\xF0\x9F\x93\x9E", true);
    bytes += "\x3D\xD8";
    // substr(2) drops the second byte order mark, so the file holds only one.
    bytes += Utf16("y\"\n", true).substr(2);
    EXPECT_EQ(Parse(bytes),
              std::string(kOut) + " A=s:" + filler + "\xF0\x9F\x93\x9E\xEF\xBF\xBDy\n")
        << "pad " << pad;
  }
}

// Twenty rounds of 64 KiB of random bytes, seeded so every run reads the same garbage, each
// followed by a line end and a real section.
TEST_F(RegFileTest, BinaryGarbageIsReadWithoutCrashing) {
  std::mt19937 random(6);
  for (int round = 0; round < 20; ++round) {
    std::string bytes(64 * 1024, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    // Garbage may hold a bad "dword:" by chance only; any other outcome is
    // a list of sections.
    const std::string path = Write(bytes + "\n" + kKey + "\"Z\"=\"end\"\n");
    try {
      const TRegKeyList sections = ParseRegFile(path);
      // The appended section parses last, so its "Z" must come through whatever the garbage held.
      ASSERT_FALSE(sections.empty()) << "round " << round;
      EXPECT_EQ(sections.back()->GetValueByKey("Z"), "end") << "round " << round;
    } catch (const EConvertError&) {
    }
  }
}

TEST_F(RegFileTest, HugeFileIsReadInBoundedMemory) {
  // 50 MiB: one endless line of junk, a huge run of ignored lines, then a
  // real section. Reading must not hold the file in memory.
  const std::string path = FRoot.Make("huge.reg");
  {
    std::ofstream out(path, std::ios::binary);
    const std::string junk(1 << 20, 'x');
    for (int i = 0; i < 48; ++i) out << junk;
    out << "\n";
    const std::string ignored(1 << 20, '\n');
    for (int i = 0; i < 2; ++i) out << ignored;
    out << kKey << "\"A\"=\"found\"\n";
  }
  // Measures peak resident size around the read. The junk line alone is 48 MiB, so staying under
  // 40 MiB of growth means even that line is not held whole.
  const long before = fakes::PeakResidentKiB();
  const TRegKeyList sections = ParseRegFile(path);
  const long growth_mib = (fakes::PeakResidentKiB() - before) / 1024;
  ASSERT_EQ(sections.size(), 1u);
  EXPECT_EQ(sections[0]->GetValueByKey("A"), "found");
  EXPECT_LT(growth_mib, 40) << "the reader held far more than a line at a time";
}

// A missing file raises std::runtime_error rather than EConvertError, so nothing like Parse's
// catch would hide it.
TEST_F(RegFileTest, MissingFileIsAnError) {
  EXPECT_THROW(ParseRegFile(FRoot.path() + "/none.reg"), std::runtime_error);
}

// Pairs are read with commas and blanks as separators and none needed between pairs, so "0102030"
// gives 01 02 03 with the odd last digit dropped, and "a" gives nothing. Any other character, a
// sign included, throws EConvertError.
TEST(HexTextToBytesTest, Cases) {
  const struct {
    const char* text;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"", {}},
      {"01,ab,FF", {0x01, 0xAB, 0xFF}},
      {"01, 02 ,03", {1, 2, 3}},
      {"0102030", {1, 2, 3}},
      {",,, ,", {}},
      {"a", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(HexTextToBytes(c.text), c.bytes) << c.text;
  for (const char* bad : {"0g", "01,x2", "0\\", "+1", "-1"})
    EXPECT_THROW(HexTextToBytes(bad), EConvertError) << bad;
}

// The hive is the text before the first backslash, matched case-insensitively against full hive
// names only, so "HKLM" and a leading "-" give None. The subkey is everything after that
// backslash, doubled and trailing backslashes kept, or empty without one.
TEST(RegPathTest, RootAndSubKey) {
  using platform::RegHive;
  const struct {
    const char* path;
    RegHive hive;
    const char* subkey;
  } cases[] = {
      {"HKEY_LOCAL_MACHINE\\Software\\X", RegHive::LocalMachine, "Software\\X"},
      {"hkey_local_machine\\a", RegHive::LocalMachine, "a"},
      {"HKEY_CURRENT_USER\\a\\\\b\\", RegHive::CurrentUser, "a\\\\b\\"},
      {"HKEY_CLASSES_ROOT", RegHive::ClassesRoot, ""},
      {"HKEY_USERS\\.DEFAULT", RegHive::Users, ".DEFAULT"},
      {"HKEY_CURRENT_CONFIG\\x", RegHive::CurrentConfig, "x"},
      {"HKLM\\Software", RegHive::None, "Software"},
      {"", RegHive::None, ""},
      {"-HKEY_LOCAL_MACHINE\\X", RegHive::None, "X"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RootKeyFromPath(c.path), c.hive) << c.path;
    EXPECT_EQ(SubKeyFromPath(c.path), c.subkey) << c.path;
  }
}

TEST(FindRegFilesTest, ListsRegFilesOfAnyCaseOnly) {
  fakes::TempRoot root;
  root.WriteFile("bin/a.reg", "");
  root.WriteFile("bin/B.REG", "");
  root.WriteFile("bin/c.reg.txt", "");
  root.WriteFile("bin/sub/d.reg", "");
  root.Make("bin/folder.reg/x");
  const std::string folder = root.path() + "/bin";
  std::vector<std::string> found = FindRegFiles(folder);
  // The listing order is not checked, so both sides are sorted; "B.REG" sorts first because ASCII
  // uppercase precedes lowercase.
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{platform::JoinPath(folder, "B.REG"),
                                             platform::JoinPath(folder, "a.reg")}));
  EXPECT_TRUE(FindRegFiles(root.path() + "/missing").empty());
}

}  // namespace
}  // namespace zarvo::setup
