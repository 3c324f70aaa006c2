// reg_command.cpp - zarvo-reg's add, query and delete, as reg.exe does them.
//
// Each command is one entry of a small table (name, handler, usage text), so
// further commands slot in beside them. A command parses its options, turns
// text into registry data before touching the store (bad data leaves the
// store as it was), then works through platform::Registry. Errors travel as
// RegCommandError or platform::RegistryError and are printed once, as
// "ERROR: ..." with exit code 1.
#include "tools/zarvo-reg/reg_command.h"

#include <cstdio>
#include <functional>
#include <istream>
#include <map>
#include <ostream>
#include <span>

#include "common/text/text.h"
#include "common/text/utf.h"
#include "tools/zarvo-reg/reg_import_export.h"

namespace zarvo::tools {
namespace {

using platform::RegHive;
using platform::RegType;
using platform::RegValue;

// Used both for a missing key and for a missing value, in query and delete alike, so the message
// never tells the user which of the two was absent.
constexpr const char* kNotFound =
    "The system was unable to find the specified registry key or value.";
constexpr const char* kInvalidKeyName = "Invalid key name.";
constexpr const char* kAccessDenied = "Access is denied.";
// Shown in place of the empty value name, which is how the default value is stored and selected.
constexpr const char* kDefaultValueName = "(Default)";
constexpr const char* kValueNotSet = "(value not set)";
constexpr const char* kIndent = "    ";
// This is the two-character text backslash and zero, not a NUL byte. add splits on it by default
// and FormatValueData joins with it, so the data query prints for a multi-string can be passed
// back to add unchanged, as long as no item itself contains that text.
constexpr const char* kMultiSzSeparator = "\\0";

// ---- option parsing ----------------------------------------------------------

struct OptionSpec {
  // Compared against the argument after its first character is dropped and it is lower-cased, so
  // "/VE" and "-ve" both match "ve".
  const char* name;  // lower case, without the leading '/'
  // When true, the next argument is always taken as the value, even if it starts with '/' or '-'.
  bool takes_value;
};

// options maps each given option to its value, or to nullopt for a flag. Value() also returns
// nullopt for an absent option, so flags must be tested with Has().
struct ParsedArgs {
  std::string key;
  std::map<std::string, std::optional<std::string>> options;

  bool Has(const std::string& name) const { return options.count(name) != 0; }
  std::optional<std::string> Value(const std::string& name) const {
    const auto it = options.find(name);
    return it == options.end() ? std::nullopt : it->second;
  }
};

// A lone "/" or "-" is one character long and so counts as the positional KEY; anything longer
// starting with either character can never be a key.
bool IsOption(const std::string& arg) {
  return arg.size() > 1 && (arg[0] == '/' || arg[0] == '-');
}

// One positional KEY and options from `specs`, each at most once, names in
// any case and with '/' or '-'.
ParsedArgs ParseArgs(const std::string& command, const std::vector<std::string>& args,
                     std::span<const OptionSpec> specs) {
  ParsedArgs parsed;
  bool have_key = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (!IsOption(args[i])) {
      if (have_key) throw SyntaxError(command);
      parsed.key = args[i];
      have_key = true;
      continue;
    }
    // The prefix character is dropped whichever of '/' or '-' it was.
    const std::string name = text::AsciiLower(args[i].substr(1));
    const OptionSpec* spec = nullptr;
    for (const OptionSpec& s : specs)
      if (name == s.name) spec = &s;
    // An unknown option and a repeated option, such as "/v a /v b", are both plain syntax errors;
    // nothing is overwritten.
    if (spec == nullptr || parsed.Has(name)) throw SyntaxError(command);
    if (!spec->takes_value) {
      parsed.options[name] = std::nullopt;
    } else {
      // A value-taking option as the last argument has nothing to consume.
      if (i + 1 >= args.size()) throw SyntaxError(command);
      parsed.options[name] = args[++i];
    }
  }
  // A second positional is rejected at the top of the loop, so exactly one KEY comes out.
  if (!have_key) throw SyntaxError(command);
  return parsed;
}

// At most one of the named options.
void RequireAtMostOne(const std::string& command, const ParsedArgs& args,
                      std::initializer_list<const char*> names) {
  // Counts presence only; a flag with a nullopt value still counts as one.
  int count = 0;
  for (const char* name : names) count += args.Has(name) ? 1 : 0;
  if (count > 1) throw SyntaxError(command);
}

// The value a /v NAME or /ve option names ("" for the default value).
std::optional<std::string> SelectedValueName(const ParsedArgs& args) {
  // The empty string marks the default value, while nullopt means no value was selected at all.
  // Callers run RequireAtMostOne first, so /v and /ve never both reach here.
  if (args.Has("ve")) return std::string();
  return args.Value("v");
}

std::string DisplayValueName(const std::string& name) {
  return name.empty() ? kDefaultValueName : name;
}

// ---- questions ---------------------------------------------------------------

// The refusal when a question cannot be asked; `action` names the step.
std::string NeedsForceText(const std::string& action) {
  return action + " needs /f: input is not a terminal, so the question cannot be asked.";
}

// ---- data conversion ---------------------------------------------------------

int HexDigit(char c) {
  // Returns -1 for any non-hex character. Callers reject digits that are out of range for their
  // base themselves.
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decimal, or hexadecimal after 0x; nullopt for anything else or a number
// above `max`.
std::optional<uint64_t> ParseNumber(const std::string& text, uint64_t max) {
  // Hex is chosen only when something follows the prefix. "0x" alone is read as decimal and fails
  // on 'x'. A sign such as "-1" fails on '-'.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const unsigned base = hex ? 16 : 10;
  const std::string digits = hex ? text.substr(2) : text;
  if (digits.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : digits) {
    const int d = HexDigit(c);
    // Rejects a non-digit, and also a hex letter in decimal text, for example "1a".
    if (d < 0 || static_cast<unsigned>(d) >= base) return std::nullopt;
    // Checks before multiplying that value*base+d stays within max, using floor division to avoid
    // overflow. With max 4294967295, the text "4294967296" reaches value 429496729 with d=6, and
    // (4294967295-6)/10 is 429496728, so it is rejected. With d=5 the bound is 429496729 and it is
    // accepted.
    if (value > (max - static_cast<uint64_t>(d)) / base) return std::nullopt;
    value = value * base + static_cast<uint64_t>(d);
  }
  return value;
}

std::vector<std::string> Split(const std::string& text, const std::string& separator) {
  std::vector<std::string> items;
  // Empty text gives no items rather than one empty item, so an absent /d makes an empty
  // multi-string.
  if (text.empty()) return items;
  size_t start = 0;
  while (true) {
    // n separators give n+1 items, so "a\0b\0" yields "a", "b" and a trailing "".
    const size_t end = text.find(separator, start);
    // When end is npos, end - start is huge and substr takes the rest of the text.
    items.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return items;
    start = end + separator.size();
  }
}

// Upper-case, two digits per byte, no separators: {0x0A, 0xFF} gives "0AFF", which add accepts
// back as REG_BINARY data.
std::string HexBytes(const std::vector<uint8_t>& data) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (uint8_t b : data) {
    out += kDigits[b >> 4];
    out += kDigits[b & 0x0F];
  }
  return out;
}

uint64_t LittleEndian(const std::vector<uint8_t>& data) {
  uint64_t value = 0;
  // Runs from the last byte down so data[0] ends up lowest: {0x01, 0x02, 0, 0} gives 0x201.
  // Callers pass only 4 or 8 bytes.
  for (size_t i = data.size(); i-- > 0;) value = (value << 8) | data[i];
  return value;
}

std::string HexNumber(uint64_t value) {
  char buffer[24];
  // Lower-case, unpadded, with a 0x prefix: 255 prints "0xff". Twenty-four bytes hold "0x",
  // sixteen digits and the terminator.
  std::snprintf(buffer, sizeof buffer, "0x%llx", static_cast<unsigned long long>(value));
  return buffer;
}

// The stored spelling of `wanted` when the key lists it (the store matches
// names without regard to case), else `wanted` as given.
std::string StoredName(platform::RegistryKey& key, const std::string& wanted) {
  // Scans every value name of the key, so query prints the name as stored and not as the user
  // typed it.
  for (const std::string& name : key.ValueNames())
    if (text::EqualsIgnoreAsciiCase(name, wanted)) return name;
  return wanted;
}

std::string ValueLine(const std::string& name, const RegValue& value) {
  // Name, type and data are separated by four-space indents, and each line ends with its own
  // newline.
  return std::string(kIndent) + DisplayValueName(name) + kIndent + TypeName(value.type) + kIndent +
         FormatValueData(value) + "\n";
}

// ---- add ---------------------------------------------------------------------

constexpr OptionSpec kAddOptions[] = {{"v", true}, {"ve", false}, {"t", true},
                                      {"s", true}, {"d", true},   {"f", false}};

int RunAdd(const std::vector<std::string>& args, platform::Registry& registry,
           RegConsole& console) {
  // Parsing, validation and conversion all run before CreateKey, so a syntax or data error leaves
  // the store unchanged.
  const ParsedArgs parsed = ParseArgs("add", args, kAddOptions);
  RequireAtMostOne("add", parsed, {"v", "ve"});
  const RegKeyName key = ParseKeyName(parsed.key);

  // Like reg.exe, /t or /d alone write the default value.
  const bool writes_value =
      parsed.Has("v") || parsed.Has("ve") || parsed.Has("t") || parsed.Has("d");
  // REG_SZ when /t is absent.
  RegType type = RegType::Sz;
  if (const auto t = parsed.Value("t")) {
    const auto known = ParseTypeName(*t);
    if (!known)
      throw RegCommandError("Invalid type \"" + *t +
                            "\". Use REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ, REG_DWORD, REG_QWORD, "
                            "REG_BINARY or REG_NONE.");
    type = *known;
  }
  // Empty when /s is absent; MakeValueFromText then uses the default "\0".
  const std::string separator = parsed.Value("s").value_or("");
  // Also fires when /t is omitted, since the type is then REG_SZ.
  if (parsed.Has("s") && type != RegType::MultiSz)
    throw RegCommandError("/s is only valid with /t REG_MULTI_SZ.");
  // The separator is counted in decoded characters rather than bytes, so one multi-byte character
  // passes and two ASCII characters fail.
  if (parsed.Has("s") && text::Utf8ToUtf32(separator).size() != 1)
    throw RegCommandError("The /s separator must be exactly one character.");
  // Converted before the store is touched: bad data changes nothing.
  const RegValue value = MakeValueFromText(type, parsed.Value("d"), separator);

  // The key is created or opened whether or not a value follows. With no /v, /ve, /t or /d, add
  // only makes sure the key exists.
  auto opened = registry.CreateKey(key.hive, key.path);
  if (writes_value) {
    // /t or /d without /v or /ve gives the empty name, that is, the default value.
    const std::string name = SelectedValueName(parsed).value_or("");
    // The question is asked only when the value already exists and /f is absent. Confirm throws
    // when input is not a terminal.
    if (!parsed.Has("f") && opened->ValueExists(name)) {
      const std::string shown = DisplayValueName(name);
      if (!Confirm(console, "Value " + shown + " exists, overwrite(Yes/No)? ",
                   NeedsForceText("Overwriting the existing value " + shown))) {
        console.out << kCancelled << "\n";
        // A declined overwrite is a failure exit, though nothing was written.
        return 1;
      }
    }
    opened->SetValue(name, value);
  }
  console.out << kSuccess << "\n";
  return 0;
}

// ---- query -------------------------------------------------------------------

constexpr OptionSpec kQueryOptions[] = {{"v", true}, {"ve", false}, {"s", false}};

// Every key from `key` down, depth first, each with its display path.
void WalkKeys(platform::Registry& registry, const RegKeyName& key,
              const std::function<void(const RegKeyName&, platform::RegistryKey&)>& visit) {
  // Each key is reopened from the hive by its full path rather than through its parent's handle. A
  // key that vanished after its parent listed it is skipped without error.
  auto opened = registry.OpenKey(key.hive, key.path, platform::RegAccess::ReadOnly);
  if (!opened) return;  // deleted meanwhile
  visit(key, *opened);
  for (const std::string& sub : opened->SubKeyNames()) {
    RegKeyName child = key;
    // At the hive root the path is empty, so no leading backslash is added. display always starts
    // with the hive name, so it is always joined with one.
    child.path = key.path.empty() ? sub : key.path + "\\" + sub;
    child.display = key.display + "\\" + sub;
    WalkKeys(registry, child, visit);
  }
}

int RunQuery(const std::vector<std::string>& args, platform::Registry& registry,
             RegConsole& console) {
  const ParsedArgs parsed = ParseArgs("query", args, kQueryOptions);
  RequireAtMostOne("query", parsed, {"v", "ve"});
  const RegKeyName key = ParseKeyName(parsed.key);
  // A missing start key is an error in every query form, with or without /s.
  auto opened = registry.OpenKey(key.hive, key.path, platform::RegAccess::ReadOnly);
  if (!opened) throw RegCommandError(kNotFound);
  const std::optional<std::string> wanted = SelectedValueName(parsed);
  std::ostream& out = console.out;

  if (!parsed.Has("s")) {
    if (wanted) {
      const auto value = opened->QueryValue(*wanted);
      // A missing named value is an error, but a missing default value is not; it prints as
      // "(value not set)" with type REG_SZ.
      if (!value && !wanted->empty()) throw RegCommandError(kNotFound);
      out << "\n" << key.display << "\n";
      if (value)
        out << ValueLine(StoredName(*opened, *wanted), *value);
      else
        out << kIndent << kDefaultValueName << kIndent << "REG_SZ" << kIndent << kValueNotSet
            << "\n";
      out << "\n";
      return 0;
    }
    out << "\n" << key.display << "\n";
    // QueryValue is checked again, so a value that disappears between the listing and the read is
    // left out.
    for (const std::string& name : opened->ValueNames())
      if (const auto value = opened->QueryValue(name)) out << ValueLine(name, *value);
    out << "\n";
    // Subkeys are listed by full display path, one level deep, after the blank line that closes
    // the values.
    for (const std::string& sub : opened->SubKeyNames()) out << key.display << "\\" << sub << "\n";
    return 0;
  }

  // WalkKeys reopens the start key itself, so this handle is dropped before the walk.
  opened.reset();
  out << "\n";
  // Plain /s prints every key in the tree with all its values, each block followed by a blank
  // line.
  if (!wanted) {
    WalkKeys(registry, key, [&](const RegKeyName& at, platform::RegistryKey& k) {
      out << at.display << "\n";
      for (const std::string& name : k.ValueNames())
        if (const auto value = k.QueryValue(name)) out << ValueLine(name, *value);
      out << "\n";
    });
    return 0;
  }
  // With /v or /ve, /s searches the tree for that value.
  int matches = 0;
  // Counts each key in the tree, the start key included, that holds the selected value. With /ve,
  // only keys with a stored default value count.
  WalkKeys(registry, key, [&](const RegKeyName& at, platform::RegistryKey& k) {
    const auto value = k.QueryValue(*wanted);
    if (!value) return;
    ++matches;
    out << at.display << "\n" << ValueLine(StoredName(k, *wanted), *value) << "\n";
  });
  // Printed even for zero matches, and the exit code stays 0.
  out << "End of search: " << matches << " match(es) found.\n";
  return 0;
}

// ---- delete ------------------------------------------------------------------

constexpr OptionSpec kDeleteOptions[] = {{"v", true}, {"ve", false}, {"va", false}, {"f", false}};

int RunDelete(const std::vector<std::string>& args, platform::Registry& registry,
              RegConsole& console) {
  const ParsedArgs parsed = ParseArgs("delete", args, kDeleteOptions);
  // Allows exactly one of the three, or none, which means deleting the whole key.
  RequireAtMostOne("delete", parsed, {"v", "ve", "va"});
  const RegKeyName key = ParseKeyName(parsed.key);
  const bool force = parsed.Has("f");
  // Prints the cancel message and yields exit code 1, as add does.
  const auto cancelled = [&] {
    console.out << kCancelled << "\n";
    return 1;
  };

  if (!parsed.Has("v") && !parsed.Has("ve") && !parsed.Has("va")) {
    // The existence check comes before the question, so a missing key fails without asking.
    if (!registry.KeyExists(key.hive, key.path)) throw RegCommandError(kNotFound);
    if (!force &&
        !Confirm(console, "Permanently delete the registry key " + key.display + " (Yes/No)? ",
                 NeedsForceText("Deleting the key " + key.display)))
      return cancelled();
    // A false result, for example when the key vanished while the question was open, is reported
    // as not found.
    if (!registry.DeleteKey(key.hive, key.path)) throw RegCommandError(kNotFound);
    console.out << kSuccess << "\n";
    return 0;
  }

  // Deleting values needs write access, so this open can fail on a key that exists.
  auto opened = registry.OpenKey(key.hive, key.path, platform::RegAccess::ReadWrite);
  if (!opened)
    throw RegCommandError(registry.KeyExists(key.hive, key.path) ? kAccessDenied : kNotFound);
  if (parsed.Has("va")) {
    if (!force &&
        !Confirm(console, "Delete all values under the registry key " + key.display + " (Yes/No)? ",
                 NeedsForceText("Deleting all values of " + key.display)))
      return cancelled();
    // Each listed value is deleted, and the results are ignored. A key with no values still
    // reports success.
    for (const std::string& name : opened->ValueNames()) opened->DeleteValue(name);
  } else {
    const std::string name = SelectedValueName(parsed).value_or("");
    // Existence is checked before the question, so a missing value never prompts.
    if (!opened->ValueExists(name)) throw RegCommandError(kNotFound);
    const std::string shown = DisplayValueName(name);
    if (!force && !Confirm(console, "Delete the registry value " + shown + " (Yes/No)? ",
                           NeedsForceText("Deleting the value " + shown)))
      return cancelled();
    if (!opened->DeleteValue(name)) throw RegCommandError(kNotFound);
  }
  console.out << kSuccess << "\n";
  return 0;
}

// ---- the command table -------------------------------------------------------

constexpr const char* kAddUsage = R"(
zarvo-reg ADD KeyName [{/v ValueName | /ve}] [/t Type] [/s Separator] [/d Data] [/f]

  KeyName    ROOTKEY\SubKey
    ROOTKEY  [ HKLM | HKCU | HKCR | HKU | HKCC ], or the long names
             (HKEY_LOCAL_MACHINE, ...)
    SubKey   The full name of a registry key under the selected ROOTKEY.

  /v         The value name, under the selected key, to add.
  /ve        Adds the empty value name (Default) for the key.
  /t         RegKey data types
               [ REG_SZ    | REG_MULTI_SZ | REG_EXPAND_SZ |
                 REG_DWORD | REG_QWORD    | REG_BINARY    | REG_NONE ]
             If omitted, REG_SZ is assumed.
  /s         One character used as the separator in the data string of
             REG_MULTI_SZ. If omitted, "\0" is the separator.
  /d         The data to assign to the value being added.
             REG_DWORD, REG_QWORD: decimal, or hexadecimal after 0x.
             REG_BINARY: hexadecimal digits, two per byte.
  /f         Overwrites an existing value without a question.
             Without /f the question is asked at a terminal; when input is
             not a terminal (scripts, pipes) the command refuses instead,
             so scripts must pass /f.

Examples:

  zarvo-reg ADD HKLM\Software\OrvelleTamsk\ZarvoCallerID\v1 /v Port /t REG_DWORD /d 13647 /f
)";

constexpr const char* kQueryUsage = R"(
zarvo-reg QUERY KeyName [/v ValueName | /ve] [/s]

  KeyName    ROOTKEY\SubKey (see zarvo-reg ADD /?)
  /v         Queries one value of the key.
  /ve        Queries the default value (the empty value name).
  /s         Queries all subkeys and values recursively; with /v or /ve,
             searches the subkeys for that value.

Examples:

  zarvo-reg QUERY HKLM\Software\OrvelleTamsk\ZarvoCallerID\v1
  zarvo-reg QUERY HKLM\Software\OrvelleTamsk\ZarvoCallerID\v1 /v Port
)";

constexpr const char* kDeleteUsage = R"(
zarvo-reg DELETE KeyName [/v ValueName | /ve | /va] [/f]

  KeyName    ROOTKEY\SubKey (see zarvo-reg ADD /?)
             Without /v, /ve or /va the key is deleted with all its subkeys.
  /v         Deletes one value of the key.
  /ve        Deletes the default value (the empty value name).
  /va        Deletes all values of the key.
  /f         Deletes without a question. Without /f the question is asked at
             a terminal; when input is not a terminal the command refuses,
             so scripts must pass /f.

Examples:

  zarvo-reg DELETE HKLM\Software\OrvelleTamsk\ZarvoCallerID\v1 /v Port /f
)";

// run receives the arguments after the command name, and its return value is the exit code.
struct RegSubcommand {
  const char* name;  // lower case
  int (*run)(const std::vector<std::string>& args, platform::Registry& registry,
             RegConsole& console);
  const char* usage;
};

// Names are matched after the first argument is lower-cased. The order here is the order
// PrintUsage lists them in.
constexpr RegSubcommand kSubcommands[] = {
    {"add", RunAdd, kAddUsage},          {"query", RunQuery, kQueryUsage},
    {"delete", RunDelete, kDeleteUsage}, {"import", RunImport, kImportUsage},
    {"export", RunExport, kExportUsage},
};

void PrintUsage(std::ostream& out) {
  // Builds the operation list from the table: the first name gets a space, later ones " | ", then
  // " ]" closes it, giving "[ ADD | QUERY | DELETE | IMPORT | EXPORT ]".
  out << "\nzarvo-reg Operation [Parameter List]\n\n  Operation  [";
  const char* separator = " ";
  for (const RegSubcommand& c : kSubcommands) {
    out << separator << text::AsciiUpper(c.name);
    separator = " | ";
  }
  out << " ]\n\nReturn Code:\n\n  0 - Successful\n  1 - Failed\n\n"
         "For help on a specific operation type:\n\n  zarvo-reg Operation /?\n";
}

bool IsHelp(const std::string& arg) {
  return arg == "/?" || arg == "-?";
}

}  // namespace

RegKeyName ParseKeyName(const std::string& text) {
  static constexpr struct {
    const char* name;
    RegHive hive;
  } kRoots[] = {
      {"HKLM", RegHive::LocalMachine},  {"HKEY_LOCAL_MACHINE", RegHive::LocalMachine},
      {"HKCU", RegHive::CurrentUser},   {"HKEY_CURRENT_USER", RegHive::CurrentUser},
      {"HKCR", RegHive::ClassesRoot},   {"HKEY_CLASSES_ROOT", RegHive::ClassesRoot},
      {"HKU", RegHive::Users},          {"HKEY_USERS", RegHive::Users},
      {"HKCC", RegHive::CurrentConfig}, {"HKEY_CURRENT_CONFIG", RegHive::CurrentConfig},
  };
  // A leading double backslash is the \\machine\key form.
  if (text.rfind("\\\\", 0) == 0)
    throw RegCommandError("Remote machines are not supported; name a key of this machine.");
  const size_t slash = text.find('\\');
  // The root is the text up to the first backslash, or the whole text when there is none.
  const std::string root = text.substr(0, slash);
  RegKeyName key;
  for (const auto& r : kRoots)
    if (text::EqualsIgnoreAsciiCase(root, r.name)) key.hive = r.hive;
  if (key.hive == RegHive::None) throw RegCommandError(kInvalidKeyName);
  // No backslash, as in "HKLM", leaves the path empty, meaning the hive root.
  if (slash != std::string::npos) key.path = text.substr(slash + 1);
  // One trailing backslash is dropped, so "HKLM\Software\" gives the path "Software".
  if (!key.path.empty() && key.path.back() == '\\') key.path.pop_back();
  // Rejects an empty segment: "HKLM\\Software" leaves "\Software", whose first character is a
  // backslash.
  if (!key.path.empty() && (key.path.front() == '\\' || key.path.find("\\\\") != std::string::npos))
    throw RegCommandError(kInvalidKeyName);
  // The display uses HiveName for the hive but keeps the path in the user's case.
  key.display = platform::HiveName(key.hive);
  if (!key.path.empty()) key.display += "\\" + key.path;
  return key;
}

std::optional<RegType> ParseTypeName(const std::string& text) {
  // Compares against TypeName's text, so both directions stay in step through one switch.
  for (RegType type : {RegType::Sz, RegType::ExpandSz, RegType::MultiSz, RegType::DWord,
                       RegType::QWord, RegType::Binary, RegType::None})
    if (text::EqualsIgnoreAsciiCase(text, TypeName(type))) return type;
  return std::nullopt;
}

const char* TypeName(RegType type) {
  switch (type) {
    case RegType::None: return "REG_NONE";
    case RegType::Sz: return "REG_SZ";
    case RegType::ExpandSz: return "REG_EXPAND_SZ";
    case RegType::Binary: return "REG_BINARY";
    case RegType::DWord: return "REG_DWORD";
    case RegType::MultiSz: return "REG_MULTI_SZ";
    case RegType::QWord: return "REG_QWORD";
  }
  // Reached only for a value outside the listed enumerators.
  return "REG_UNKNOWN";
}

RegValue MakeValueFromText(RegType type, const std::optional<std::string>& data,
                           const std::string& separator) {
  // An absent /d is treated as empty text for every type except REG_NONE, which still checks
  // `data` itself.
  const std::string text = data.value_or("");
  switch (type) {
    case RegType::Sz:
    case RegType::ExpandSz: return platform::MakeStringValue(text, type);
    case RegType::MultiSz: {
      std::vector<std::string> items =
          Split(text, separator.empty() ? kMultiSzSeparator : separator);
      // A closing separator just ends the list; an empty string inside it
      // would end the list early on reading, losing what follows.
      if (!items.empty() && items.back().empty()) items.pop_back();
      for (const std::string& item : items)
        if (item.empty())
          throw RegCommandError("Invalid REG_MULTI_SZ data \"" + text +
                                "\": it holds an empty string, which would end the list.");
      return platform::MakeMultiStringValue(items);
    }
    case RegType::DWord:
    case RegType::QWord: {
      const bool dword = type == RegType::DWord;
      // The upper bound ParseNumber enforces and the error message quotes: 4294967295 for DWORD,
      // the full 64-bit range for QWORD.
      const uint64_t max = dword ? 0xFFFFFFFFull : ~0ull;
      // No data means 0, as reg.exe stores it.
      const auto number = text.empty() ? std::optional<uint64_t>(0) : ParseNumber(text, max);
      if (!number)
        throw RegCommandError(std::string("Invalid ") + TypeName(type) + " data \"" + text +
                              "\": use a number from 0 to " + std::to_string(max) +
                              ", decimal or hexadecimal after 0x.");
      // The narrowing cast cannot lose bits because the number was bounded by max.
      return dword ? platform::MakeDWordValue(static_cast<uint32_t>(*number))
                   : platform::MakeQWordValue(*number);
    }
    case RegType::Binary: {
      std::vector<uint8_t> bytes;
      // Odd-length text is invalid at once. Empty text gives zero bytes and is valid. "0aFF" gives
      // {0x0A, 0xFF}.
      bool valid = text.size() % 2 == 0;
      for (size_t i = 0; valid && i < text.size(); i += 2) {
        const int high = HexDigit(text[i]);
        // text[i + 1] is in range because the length was checked to be even.
        const int low = HexDigit(text[i + 1]);
        valid = high >= 0 && low >= 0;
        if (valid) bytes.push_back(static_cast<uint8_t>(high << 4 | low));
      }
      if (!valid)
        throw RegCommandError("Invalid REG_BINARY data \"" + text +
                              "\": use hexadecimal digits, two per byte.");
      return platform::MakeBinaryValue(std::move(bytes));
    }
    case RegType::None: {
      // REG_NONE keeps /d as string data, as reg.exe does; no /d, no data.
      if (!data) return RegValue{RegType::None, {}};
      RegValue value = platform::MakeStringValue(text);
      value.type = RegType::None;
      return value;
    }
  }
  // Reached only for a type outside the listed enumerators.
  throw RegCommandError("Unsupported type.");
}

std::string FormatValueData(const RegValue& value) {
  switch (value.type) {
    case RegType::Sz:
    case RegType::ExpandSz: return platform::StringFromValueData(value.data);
    case RegType::MultiSz: {
      std::string joined;
      for (const std::string& item : platform::MultiStringFromValueData(value.data)) {
        // Items are joined with the two-character "\0", matching add's default separator.
        if (!joined.empty()) joined += kMultiSzSeparator;
        joined += item;
      }
      return joined;
    }
    case RegType::DWord:
      // A number is shown in hex only when the data has the type's exact size; any other size
      // falls through to the bare hex bytes.
      if (value.data.size() == 4) return HexNumber(LittleEndian(value.data));
      break;
    case RegType::QWord:
      if (value.data.size() == 8) return HexNumber(LittleEndian(value.data));
      break;
    case RegType::Binary:
    case RegType::None: break;
  }
  // REG_BINARY, REG_NONE and wrongly sized numbers all show as bare hex bytes, so REG_NONE holding
  // string data shows its bytes.
  return HexBytes(value.data);
}

int RunRegCommand(const std::vector<std::string>& args, platform::Registry& registry,
                  RegConsole& console) {
  if (args.empty() || IsHelp(args[0])) {
    PrintUsage(console.out);
    // No arguments prints the usage and exits 1; an explicit "/?" prints it and exits 0.
    return args.empty() ? 1 : 0;
  }
  const std::string command = text::AsciiLower(args[0]);
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  for (const RegSubcommand& c : kSubcommands) {
    if (command != c.name) continue;
    // Help is given only when "/?" is the sole argument. "add KEY /?" goes to ParseArgs, where "?"
    // is an unknown option and a syntax error.
    if (rest.size() == 1 && IsHelp(rest[0])) {
      console.out << c.usage;
      return 0;
    }
    try {
      return c.run(rest, registry, console);
    } catch (const std::exception& e) {  // RegCommandError, platform::RegistryError
      console.err << "ERROR: " << e.what() << "\n";
    }
    return 1;
  }
  // Reached when no table entry matched the lower-cased command.
  console.err << "ERROR: Invalid syntax.\nType \"zarvo-reg /?\" for usage.\n";
  return 1;
}

RegCommandError SyntaxError(const std::string& command) {
  return RegCommandError("Invalid syntax.\nType \"zarvo-reg " + command + " /?\" for usage.");
}

bool Confirm(RegConsole& console, const std::string& question, const std::string& refusal) {
  // Throws instead of returning false, so a refusal reaches RunRegCommand and shows as an ERROR
  // line with exit 1, not as a cancellation.
  if (!console.in_is_terminal) throw RegCommandError(refusal);
  console.out << question << std::flush;
  std::string answer;
  // End of input counts as no.
  if (!std::getline(console.in, answer)) return false;
  answer = text::AsciiLower(text::TrimControl(answer));
  // Only y or yes, in any case, accepts; an empty line or any other answer declines.
  return answer == "y" || answer == "yes";
}

}  // namespace zarvo::tools
