// reg_import_export.cpp - import writes a .reg file through the setup's writer; export writes
// a key and its subkeys as .reg text the setup's reader reads back unchanged.
//
// Import stores values as the setup does (the stored passwords protected,
// the hexadecimal kinds decoded to typed values) but, being a command, it
// reports a conversion error or a refused write instead of a bare false.
// Export refuses a value it cannot write faithfully and names it.
#include "tools/zarvo-reg/reg_import_export.h"

#include <filesystem>
#include <fstream>
#include <istream>
#include <ostream>

#include "common/text/text.h"
#include "setup/regfile/reg_export.h"
#include "setup/regfile/reg_file.h"

namespace zarvo::tools {
namespace {

constexpr const char* kCannotOpenFile =
    "Error opening the file. There may be a disk or file system error.";

// Only the known switch counts as an option: on Linux a file name may well
// begin with '/'.
bool IsOverwriteSwitch(const std::string& arg) {
  const std::string lower = text::AsciiLower(arg);
  return lower == "/y" || lower == "-y";
}

}  // namespace

int RunImport(const std::vector<std::string>& args, platform::Registry& registry,
              RegConsole& console) {
  if (args.size() != 1) throw SyntaxError("import");
  const std::string& file = args[0];
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) throw RegCommandError(kCannotOpenFile);
  setup::TRegKeyList sections;
  try {
    sections = setup::ParseRegFile(file);
  } catch (const setup::EConvertError& e) {
    throw RegCommandError(std::string("Invalid data in ") + file + ": " + e.what());
  } catch (const std::runtime_error&) {
    throw RegCommandError(kCannotOpenFile);
  }
  setup::WriteKeyList(sections, registry);
  console.out << kSuccess << "\n";
  return 0;
}

int RunExport(const std::vector<std::string>& args, platform::Registry& registry,
              RegConsole& console) {
  std::vector<std::string> positional;
  bool overwrite = false;
  for (const std::string& arg : args) {
    if (!IsOverwriteSwitch(arg)) {
      positional.push_back(arg);
    } else if (!overwrite) {
      overwrite = true;
    } else {
      throw SyntaxError("export");
    }
  }
  if (positional.size() != 2) throw SyntaxError("export");
  const RegKeyName key = ParseKeyName(positional[0]);
  const std::string& file = positional[1];
  // Converted before the file is touched: a missing key or a value that
  // cannot be written leaves an existing file as it was.
  std::string text;
  try {
    text = setup::ExportRegText(registry, key.hive, key.path);
  } catch (const setup::ERegExportError& e) {
    throw RegCommandError(e.what());
  }

  std::error_code error;
  if (std::filesystem::exists(file, error) && !overwrite &&
      !Confirm(console, "File " + file + " already exists. Overwrite (Yes/No)? ",
               "Overwriting the file " + file +
                   " needs /y: input is not a terminal, so the question cannot be asked.")) {
    console.out << kCancelled << "\n";
    return 1;
  }
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << setup::EncodeRegFile(text);
  out.close();
  if (!out) throw RegCommandError(kCannotOpenFile);
  console.out << kSuccess << "\n";
  return 0;
}

}  // namespace zarvo::tools
