// reg_command.h - the zarvo-reg commands, with the command-line syntax of Windows reg.exe.
//
// Everything the tool does, minus the process entry: argument parsing, the
// conversions between command-line text and registry data, the reg.exe
// style listing, and the commands themselves (add, query, delete). The
// commands work on any platform::Registry and on the streams they are given,
// so tests drive them against a store in a temporary root.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace zarvo::tools {

// Where a command writes, and where it reads the answers to its questions.
struct RegConsole {
  std::ostream& out;
  std::ostream& err;
  std::istream& in;
  // Questions are asked only of a terminal; in a script the command refuses.
  bool in_is_terminal;
};

// Runs one command line (the arguments after the program name) and returns
// the exit code: 0 success, 1 failure.
int RunRegCommand(const std::vector<std::string>& args, platform::Registry& registry,
                  RegConsole& console);

// A command-line error; RunRegCommand prints it as "ERROR: " + what().
class RegCommandError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// ---- pieces shared by the commands (add, query and delete here; import and export) ----

inline constexpr const char* kSuccess = "The operation completed successfully.";
inline constexpr const char* kCancelled = "The operation was cancelled by the user.";

// "Invalid syntax." with the pointer to the command's usage.
RegCommandError SyntaxError(const std::string& command);

// Asks a yes/no question at a terminal. Without a terminal nobody can
// answer, so the command refuses with `refusal` instead of guessing.
bool Confirm(RegConsole& console, const std::string& question, const std::string& refusal);

// "HKLM\Software\X" or "HKEY_LOCAL_MACHINE\Software\X", any case.
struct RegKeyName {
  platform::RegHive hive = platform::RegHive::None;
  std::string path;     // below the hive, no trailing backslash
  std::string display;  // long hive name + path, as reg.exe prints it
};
// Throws RegCommandError for a remote machine or an unknown hive.
RegKeyName ParseKeyName(const std::string& text);

// "REG_SZ" ... "REG_NONE", any case; nullopt for anything else.
std::optional<platform::RegType> ParseTypeName(const std::string& text);
const char* TypeName(platform::RegType type);

// The data of `add`: /d text (absent when not given) and the REG_MULTI_SZ
// separator (empty: the default "\0"). Throws RegCommandError for data the
// type cannot hold.
platform::RegValue MakeValueFromText(platform::RegType type, const std::optional<std::string>& data,
                                     const std::string& separator);
// The data as `query` shows it.
std::string FormatValueData(const platform::RegValue& value);

}  // namespace zarvo::tools
