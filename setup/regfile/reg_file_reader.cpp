// reg_file_reader.cpp - ParseRegFile, LoadRegFile, HexTextToBytes, FindRegFiles and RegTrace.
//
// The reader follows the .reg rules of the setup exactly: header skip,
// trimmed lines, ";" comments, "[...]" key lines, value lines split by one
// anchored PCRE2 pattern and classified by case-sensitive prefixes, hex
// continuation lines that begin with two spaces. No escape is interpreted.
// A bad "dword:" number or hexadecimal pair ends the whole read with
// EConvertError before anything has been written.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

#include "common/text/text.h"
#include "setup/regfile/number_text.h"
#include "setup/regfile/reg_file.h"
#include "setup/regfile/reg_text_lines.h"
#include "setup/regfile/reg_trace_texts.h"

namespace zarvo::setup {
namespace {

// Anchored: the whole line must be a quoted name without inner quotes, then '=', then at least one
// character of data. "Port"=dword:00000050 splits into Port and dword:00000050, and ""=x gives an
// empty name.
constexpr char kValueLinePattern[] = "^\"([^\"]*)\"=(.+)$";
// Looked for anywhere in the first line only; a first line without it is read as an ordinary line.
constexpr char kHeaderMark[] = "Windows Registry Editor";
// Continuation lines are recognised by these two leading spaces before trimming, matching the
// indent the exporter writes at each wrap.
constexpr char kContinuationIndent[] = "  ";

// ---- RegTrace ------------------------------------------------------------------

struct TraceState {
  // Held both while the observer is replaced and while it runs, so an observer must not itself
  // call RegTrace or SetRegTraceObserverForTesting.
  std::mutex mutex;
  std::function<void(const std::string&)> observer;
};

TraceState& Trace() {
  static TraceState state;
  return state;
}

// ---- the value-line pattern ------------------------------------------------------

struct Pcre2CodeDeleter {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct Pcre2MatchDataDeleter {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

const pcre2_code* ValueLinePattern() {
  static const std::unique_ptr<pcre2_code, Pcre2CodeDeleter> code = [] {
    int error = 0;
    PCRE2_SIZE offset = 0;
    // Default options: case-sensitive, byte-wise. Lines are valid UTF-8 and
    // '"' never occurs inside a multi-byte sequence, so byte-wise matching
    // splits them exactly as character-wise matching would.
    pcre2_code* compiled = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kValueLinePattern),
                                         PCRE2_ZERO_TERMINATED, 0, &error, &offset, nullptr);
    if (compiled == nullptr) throw std::logic_error("value-line pattern does not compile");
    return std::unique_ptr<pcre2_code, Pcre2CodeDeleter>(compiled);
  }();
  return code.get();
}

struct ValueLine {
  std::string name;
  std::string data;
};

std::optional<ValueLine> SplitValueLine(const std::string& line) {
  // Match data is made per call, so several threads can split lines at once over the one shared
  // compiled pattern.
  std::unique_ptr<pcre2_match_data, Pcre2MatchDataDeleter> match(
      pcre2_match_data_create_from_pattern(ValueLinePattern(), nullptr));
  if (!match) throw std::bad_alloc();
  const int rc = pcre2_match(ValueLinePattern(), reinterpret_cast<PCRE2_SPTR>(line.data()),
                             line.size(), 0, 0, match.get(), nullptr);
  // pcre2_match returns the number of set pairs (3 for the whole match and both groups), or a
  // negative code when the line does not match.
  if (rc < 3) return std::nullopt;
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(match.get());
  return ValueLine{line.substr(ovector[2], ovector[3] - ovector[2]),
                   line.substr(ovector[4], ovector[5] - ovector[4])};
}

// ---- classification ----------------------------------------------------------------

EConvertError NotAnInteger(const std::string& text) {
  return EConvertError("'" + text + "' is not a valid integer value");
}

// Any hexadecimal text whose value fits 32 bits: "0000ffff" gives 65535, while "1ffffffff", an
// empty text or a stray character throws EConvertError.
uint32_t DWordFromHex(const std::string& text) {
  const auto value = TryHexToUInt64(text);
  if (!value || *value > 0xFFFFFFFFull) throw NotAnInteger(text);
  return static_cast<uint32_t>(*value);
}

struct HexKind {
  const char* prefix;
  TRegValueType type;
};
// Prefixes are compared case-sensitively, so "HEX:01" or an unlisted kind such as "hex(4):" is
// stored as plain string data.
constexpr HexKind kHexKinds[] = {
    {"hex:", rvtBinary},
    {"hex(2):", rvtExpandString},
    {"hex(7):", rvtMultiString},
    {"hex(b):", rvtQWord},
};

// A hexadecimal value whose continuation lines may still follow.
struct PendingHex {
  // Points into a TRegKeyInfo owned through the section list; that object does not move as the
  // list grows, so the pointer stays valid.
  TRegKeyInfo* section;
  std::string name;
  TRegValueType type;
  std::string payload;
};

// Only binary data becomes bytes here; the other kinds keep their hexadecimal text as read, commas
// included, as StringValue.
void FinishHex(PendingHex& pending) {
  if (pending.type == rvtBinary)
    pending.section->AddValue(pending.name, rvtBinary, HexTextToBytes(pending.payload));
  else
    pending.section->AddValue(pending.name, pending.type, pending.payload);
}

}  // namespace

void RegTrace(const std::string& line) {
  TraceState& state = Trace();
  std::lock_guard lock(state.mutex);
  // There is no trace file to write to: only an observer sees the lines.
  if (state.observer) state.observer(line);
}

void SetRegTraceObserverForTesting(std::function<void(const std::string&)> observer) {
  TraceState& state = Trace();
  std::lock_guard lock(state.mutex);
  state.observer = std::move(observer);
}

// Separators are dropped before pairing: "01,ab, 2" gives the digits "01ab2", so the bytes are 01
// and AB and the lone 2 is ignored. A pair such as "0g" throws.
std::vector<uint8_t> HexTextToBytes(const std::string& text) {
  std::string digits;
  digits.reserve(text.size());
  for (char c : text)
    if (c != ',' && c != ' ') digits += c;
  std::vector<uint8_t> bytes;
  bytes.reserve(digits.size() / 2);
  for (size_t i = 0; i + 1 < digits.size(); i += 2) {
    const std::string pair = digits.substr(i, 2);
    const auto value = TryHexToUInt64(pair);
    if (!value) throw NotAnInteger(pair);
    bytes.push_back(static_cast<uint8_t>(*value));
  }
  return bytes;
}

TRegKeyList ParseRegFile(const std::string& FileName) {
  RegTextLines lines(FileName);
  TRegKeyList sections;
  TRegKeyInfo* current = nullptr;
  std::optional<PendingHex> pending;
  std::string raw;
  bool overlong = false;
  bool first = true;

  while (lines.Next(raw, overlong)) {
    if (first) {
      first = false;
      // Only the first line can be the header, and it is skipped whole, whatever else it holds.
      if (raw.find(kHeaderMark) != std::string::npos) continue;
    }
    // A continuation is taken before the overlong and comment checks, and each one first drops a
    // trailing backslash left by the line before: "hex:01,02,\" followed by "  03" makes the
    // payload "01,02,03".
    if (pending) {
      if (raw.starts_with(kContinuationIndent)) {
        if (!pending->payload.empty() && pending->payload.back() == '\\')
          pending->payload.pop_back();
        pending->payload += text::TrimControl(raw);
        continue;
      }
      // Any other line ends the pending value, which is stored before that line is handled
      // normally.
      FinishHex(*pending);
      pending.reset();
    }
    if (overlong) continue;  // no settings line is that long
    const std::string line = text::TrimControl(raw);
    if (line.empty() || line[0] == ';') continue;
    // Each bracketed line opens a new section, even one that repeats an earlier key; "[]" makes a
    // section with an empty path.
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      const std::string path = line.substr(1, line.size() - 2);
      auto section = std::make_unique<TRegKeyInfo>(path);
      section->SetRegistryPath(path);
      current = section.get();
      sections.push_back(std::move(section));
      continue;
    }
    // Value lines before the first section, and lines without '=', are ignored.
    if (current == nullptr || line.find('=') == std::string::npos) continue;
    const auto value = SplitValueLine(line);
    if (!value) continue;
    const std::string& data = value->data;
    // Data made of one lone quote also counts as quoted and gives an empty string.
    if (data.size() >= 1 && data.front() == '"' && data.back() == '"') {
      current->AddValue(value->name, rvtString,
                        data.size() >= 2 ? data.substr(1, data.size() - 2) : std::string());
      continue;
    }
    if (data.starts_with("dword:")) {
      current->AddValue(value->name, rvtDWord, DWordFromHex(data.substr(6)));
      continue;
    }
    bool hex = false;
    for (const HexKind& kind : kHexKinds) {
      if (!data.starts_with(kind.prefix)) continue;
      pending = PendingHex{current, value->name, kind.type,
                           data.substr(std::string_view(kind.prefix).size())};
      hex = true;
      break;
    }
    // Data of no known form is kept verbatim as a string. AddValue appends, so a name given twice
    // keeps both values.
    if (!hex) current->AddValue(value->name, rvtString, data);
  }
  // A hex value on the last line is finished here, since no following line ends it.
  if (pending) FinishHex(*pending);
  return sections;
}

bool LoadRegFile(TRegKeyInfo& info) {
  if (info.Path().empty()) {
    RegTrace(trace::kNoRegFile);
    return false;
  }
  if (!std::filesystem::is_regular_file(info.Path())) {
    RegTrace(trace::kFileNotFound + info.Path());
    return false;
  }
  try {
    const TRegKeyList sections = ParseRegFile(info.Path());
    // Values are cleared only after the whole file has parsed, so a failed read leaves info
    // unchanged.
    info.FValues.clear();
    for (const auto& section : sections) {
      // Set for every section in turn, which leaves the last section's key. A file with no
      // sections leaves RegistryPath as it was and info with no values.
      info.SetRegistryPath(section->RegistryPath());
      for (int i = 0; i < section->Count(); ++i)
        info.Append(std::make_unique<TRegValue>(section->ValueAt(i)));
    }
    return true;
  } catch (const std::exception& e) {
    RegTrace(trace::kError + std::string(e.what()));
    return false;
  }
}

std::vector<std::string> FindRegFiles(const std::string& folder) {
  std::vector<std::string> found;
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  // A folder that cannot be opened gives an empty list rather than an error.
  if (error) return found;
  for (const auto& entry : it) {
    const std::string name = entry.path().filename().string();
    // Compares the last four characters in any ASCII case, so "A.REG" counts, and so does a file
    // named just ".reg".
    if (name.size() < 4 || !text::EqualsIgnoreAsciiCase(name.substr(name.size() - 4), ".reg"))
      continue;
    std::error_code type_error;
    if (!entry.is_regular_file(type_error)) continue;
    found.push_back(entry.path().string());
  }
  return found;
}

platform::RegHive RootKeyFromPath(const std::string& path) {
  static constexpr struct {
    const char* prefix;
    platform::RegHive hive;
  } kHives[] = {
      {"HKEY_LOCAL_MACHINE", platform::RegHive::LocalMachine},
      {"HKEY_CURRENT_USER", platform::RegHive::CurrentUser},
      {"HKEY_CLASSES_ROOT", platform::RegHive::ClassesRoot},
      {"HKEY_USERS", platform::RegHive::Users},
      {"HKEY_CURRENT_CONFIG", platform::RegHive::CurrentConfig},
  };
  // Prefix match only: "hkey_users\x" and "HKEY_USERSX" both give Users, while short forms such as
  // "HKLM" give None.
  for (const auto& h : kHives)
    if (text::StartsWithIgnoreAsciiCase(path, h.prefix)) return h.hive;
  return platform::RegHive::None;
}

std::string SubKeyFromPath(const std::string& path) {
  const size_t slash = path.find('\\');
  // "HKEY_CURRENT_USER\Software\A" gives "Software\A".
  return slash == std::string::npos ? std::string() : path.substr(slash + 1);
}

}  // namespace zarvo::setup
