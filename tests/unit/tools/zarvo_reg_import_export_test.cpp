// zarvo_reg_import_export_test.cpp - zarvo-reg import and export against a store in a temporary
// root.
//
// The main property: what export writes, import (the setup's reader and
// writer) reads back to the same values, for every type the store holds.
#include <gtest/gtest.h>

#include <sstream>
#include <tuple>

#include "platform/registry.h"
#include "tests/fakes/temp_root.h"
#include "tools/zarvo-reg/reg_command.h"

namespace zarvo::tools {
namespace {

using platform::RegHive;
using platform::RegType;
using platform::RegValue;

// Round-trips a populated key through the tool's export and import, and checks export's refusals
// and prompts and import's error handling, all through RunRegCommand against the machine store
// opened in SetUp. Run resets the three console streams before each command, so FOut and FErr hold
// only the latest command's output. Values snapshots a key as name, type and bytes in listing
// order, so two snapshots are equal only when all three and the order match. Each test seeds the
// store directly through the platform registry, runs commands, then reads the store or the written
// file back.
const std::string kPath = "Software\\OrvelleTamsk\\ZarvoCallerID\\v1";
const std::string kKey = "HKLM\\" + kPath;

class ZarvoRegImportExportTest : public ::testing::Test {
 protected:
  void SetUp() override { FRegistry = platform::OpenMachineRegistry(); }

  int Run(const std::vector<std::string>& args, bool terminal = false,
          const std::string& input = "") {
    FOut.str("");
    FErr.str("");
    // Each command reads only its own typed input.
    FIn.str(input);
    // clear() drops any end-of-file state a previous command's read left on FIn; without it the
    // new input could not be read.
    FIn.clear();
    // terminal decides whether the command may prompt on FIn; with false, an overwrite must be
    // forced with /y and a delete with /f.
    RegConsole console{FOut, FErr, FIn, terminal};
    return RunRegCommand(args, *FRegistry, console);
  }

  // Name, type and data of every value, in order.
  using Stored = std::tuple<std::string, RegType, std::vector<uint8_t>>;
  std::vector<Stored> Values(const std::string& path) {
    std::vector<Stored> values;
    // A missing key gives an empty list instead of a failure, so an absent key compares equal to
    // an empty snapshot.
    auto key = FRegistry->OpenKey(RegHive::LocalMachine, path, platform::RegAccess::ReadOnly);
    if (!key) return values;
    for (const std::string& name : key->ValueNames()) {
      // Dereferenced without a check, since each name was just listed by the same key.
      const RegValue value = *key->QueryValue(name);
      values.emplace_back(name, value.type, value.data);
    }
    return values;
  }

  // Declared before FRegistry, so it is constructed first and destroyed last, and the registry
  // handle goes away while the temporary root still exists.
  fakes::TempRoot FRoot;
  std::unique_ptr<platform::Registry> FRegistry;
  std::ostringstream FOut;
  std::ostringstream FErr;
  std::istringstream FIn;
};

TEST_F(ZarvoRegImportExportTest, ExportedKeysImportBackUnchanged) {
  auto key = FRegistry->CreateKey(RegHive::LocalMachine, kPath);
  key->SetValue("Port", platform::MakeDWordValue(13647));
  // Backslashes, a semicolon, '=' and brackets also occur in .reg syntax and must come back as
  // plain data.
  key->SetValue("Path", platform::MakeStringValue("C:\\\\Logs\\h.json ; x=y [z]"));
  // Non-ASCII text exercises the UTF-16 encoding both ways.
  key->SetValue("Persian", platform::MakeStringValue("سرویس زاروو"));
  // The empty name is the key's default value.
  key->SetValue("", platform::MakeStringValue("default"));
  key->SetValue("Spaces", platform::MakeStringValue("  padded  "));
  key->SetValue("Empty", platform::MakeStringValue(""));
  std::vector<uint8_t> long_blob(100);
  // i * 7 passes 255 and wraps through the cast: i = 37 gives 259, stored as 3. The result is a
  // 100-byte payload that is not a simple ramp.
  for (size_t i = 0; i < long_blob.size(); ++i) long_blob[i] = static_cast<uint8_t>(i * 7);
  key->SetValue("Blob", platform::MakeBinaryValue(long_blob));
  key->SetValue("NoBytes", platform::MakeBinaryValue({}));
  key->SetValue("Exp", platform::MakeStringValue("%ROOT%\\bin", RegType::ExpandSz));
  key->SetValue("Multi", platform::MakeMultiStringValue({"a", "b c"}));
  key->SetValue("Big", platform::MakeQWordValue(0x1122334455667788ull));
  FRegistry->CreateKey(RegHive::LocalMachine, kPath + "\\Sub")
      ->SetValue("Inner", platform::MakeDWordValue(1));
  // Releases the handle before the key is snapshotted and later deleted.
  key.reset();
  const auto before = Values(kPath);
  const auto before_sub = Values(kPath + "\\Sub");

  const std::string file = FRoot.path() + "/out.reg";
  ASSERT_EQ(Run({"export", kKey, file}), 0) << FErr.str();
  EXPECT_EQ(FOut.str(), "The operation completed successfully.\n");
  const std::string bytes = fakes::TempRoot::ReadFile(file);
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE") << "UTF-16LE with its mark";

  // No terminal is attached, so delete needs /f. After it, only the file can bring the values
  // back.
  ASSERT_EQ(Run({"delete", kKey, "/f"}), 0);
  ASSERT_EQ(Run({"import", file}), 0) << FErr.str();
  EXPECT_EQ(FOut.str(), "The operation completed successfully.\n");
  // The snapshots also compare order, so import must give the same listing order as before.
  EXPECT_EQ(Values(kPath), before);
  EXPECT_EQ(Values(kPath + "\\Sub"), before_sub);
}

TEST_F(ZarvoRegImportExportTest, ExportRefusesValuesItCannotWriteFaithfully) {
  const struct {
    const char* name;
    RegValue value;
  } cases[] = {
      {"Quoted", platform::MakeStringValue("say \"hi\"")},
      {"Lines", platform::MakeStringValue("one\r\ntwo")},
      {"Nothing", RegValue{RegType::None, {1}}},
      {"ShortNumber", RegValue{RegType::DWord, {1, 2}}},
  };
  for (const auto& c : cases) {
    // Each case starts from a key holding one valid value plus the one value export must refuse.
    FRegistry->DeleteKey(RegHive::LocalMachine, kPath);
    auto key = FRegistry->CreateKey(RegHive::LocalMachine, kPath);
    key->SetValue("Fine", platform::MakeDWordValue(1));
    key->SetValue(c.name, c.value);
    // The file already exists and /y allows overwriting it, so the exit code 1 can only come from
    // the refused value.
    const std::string file = FRoot.WriteFile("old.reg", "old");
    EXPECT_EQ(Run({"export", kKey, file, "/y"}), 1) << c.name;
    // The error names the offending value in double quotes.
    EXPECT_NE(FErr.str().find("\"" + std::string(c.name) + "\""), std::string::npos)
        << c.name << ": " << FErr.str();
    EXPECT_EQ(fakes::TempRoot::ReadFile(file), "old") << "the file is left alone";
  }
}

TEST_F(ZarvoRegImportExportTest, ExportAsksBeforeOverwriting) {
  FRegistry->CreateKey(RegHive::LocalMachine, kPath)->SetValue("A", platform::MakeDWordValue(1));
  const std::string file = FRoot.WriteFile("old.reg", "old");
  // With no terminal and no /y, export refuses instead of prompting.
  EXPECT_EQ(Run({"export", kKey, file}), 1);
  EXPECT_NE(FErr.str().find("needs /y"), std::string::npos) << FErr.str();
  // With a terminal the answer is read from input. "no" exits 1 and leaves the file as it was.
  EXPECT_EQ(Run({"export", kKey, file}, true, "no\n"), 1);
  EXPECT_EQ(fakes::TempRoot::ReadFile(file), "old");
  EXPECT_EQ(Run({"export", kKey, file}, true, "yes\n"), 0);
  EXPECT_NE(fakes::TempRoot::ReadFile(file), "old");
  // A missing key fails even when overwriting is allowed.
  EXPECT_EQ(Run({"export", "HKLM\\Software\\Missing", file, "/y"}), 1);
  EXPECT_EQ(Run({"export", kKey}), 1);
  EXPECT_NE(FErr.str().find("Invalid syntax."), std::string::npos);
}

TEST_F(ZarvoRegImportExportTest, ImportReportsBadFilesAndStoresPasswordsProtected) {
  EXPECT_EQ(Run({"import", FRoot.path() + "/missing.reg"}), 1);
  EXPECT_NE(FErr.str().find("Error opening the file"), std::string::npos) << FErr.str();

  const std::string bad = FRoot.WriteFile(
      "bad.reg", "[HKEY_LOCAL_MACHINE\\" + kPath + "]\n\"Port\"=dword:1\n\"B\"=hex:0g\n");
  EXPECT_EQ(Run({"import", bad}), 1);
  EXPECT_NE(FErr.str().find("'0g' is not a valid integer value"), std::string::npos) << FErr.str();
  EXPECT_FALSE(FRegistry->KeyExists(RegHive::LocalMachine, kPath)) << "nothing written";

  const std::string good = FRoot.WriteFile(
      "good.reg", "[HKEY_LOCAL_MACHINE\\" + kPath + "]\n\"StatusLoginPassword\"=\"secret\"\n");
  EXPECT_EQ(Run({"import", good}), 0) << FErr.str();
  // The password value is given as a string but comes back as binary, unlike add, which stores it
  // as the REG_SZ it was given.
  EXPECT_EQ(std::get<1>(Values(kPath).at(0)), RegType::Binary);
}

}  // namespace
}  // namespace zarvo::tools
