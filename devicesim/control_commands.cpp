// control_commands.cpp - parsing and running control commands.
#include "devicesim/control_commands.h"

#include <charconv>
#include <optional>

namespace zarvo::devicesim {
namespace {

constexpr char kErrorPrefix[] = "ERR ";

// Splits off the next word (up to one space); the rest keeps its spaces.
std::string_view NextWord(std::string_view& rest) {
  const auto space = rest.find(' ');
  std::string_view word = rest.substr(0, space);
  rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
  return word;
}

template <typename T>
std::optional<T> ReadInteger(std::string_view text) {
  T value{};
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size())
    return std::nullopt;
  return value;
}

std::string Error(const std::string& reason) {
  return kErrorPrefix + reason;
}

// Commands that carry only a line number, and their event codes.
struct LineCommand {
  const char* name;
  uint16_t code;
};
constexpr LineCommand kLineCommands[] = {
    {"ring", service::kDeviceRing},          {"answer", service::kDeviceAnswer},
    {"hookoff", service::kDeviceHockOff},    {"hookon", service::kDeviceHockOn},
    {"missed", service::kDeviceMissedCall},  {"linedown", service::kDeviceLineDisconnect},
    {"lineup", service::kDeviceLineConnect},
};

// The device's queueing calls return false only when the queue already holds kQueueLimit events.
std::string QueueAnswer(bool queued) {
  return queued ? kAnswerOK : Error("queue full");
}

}  // namespace

std::string ExecuteControlLine(SimDevice& device, std::string_view line) {
  // Clients that end lines with CR LF leave the CR here, because the server has already removed
  // the LF.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  std::string_view rest = line;
  const std::string_view command = NextWord(rest);
  if (command.empty()) return Error("empty command");

  if (command == "connect") {
    const auto lines = ReadInteger<int16_t>(NextWord(rest));
    // "-1" parses as an int16_t, so it is the range test, not the parse, that rejects it.
    if (!lines || *lines < 0 || *lines > 9) return Error("lines must be 0 to 9");
    const std::string digits(NextWord(rest));
    const std::string serial(NextWord(rest));
    if (digits.empty() || serial.empty())
      return Error("usage: connect <lines> <status-digits> <serial> <firmware>");
    // The firmware is everything left, spaces included, and may be empty: "connect 8 33333333
    // ZSIM-000123 SIM-FW 2.1" gives firmware "SIM-FW 2.1".
    return QueueAnswer(device.Connect(*lines, digits, serial, std::string(rest)));
  }
  if (command == "disconnect") {
    if (!rest.empty()) return Error("usage: disconnect");
    return QueueAnswer(device.Disconnect());
  }
  if (command == "linecount") {
    // An empty text scripts an empty answer rather than clearing the script.
    device.ScriptLineNumber(std::string(rest));
    return kAnswerOK;
  }
  if (command == "linestatus") {
    device.ScriptLineStatus(std::string(rest));
    return kAnswerOK;
  }
  if (command == "raw") {
    const auto code = ReadInteger<uint16_t>(NextWord(rest));
    if (!code) return Error("code must be 0 to 65535");
    SimEvent event;
    event.code = *code;
    if (!rest.empty()) {
      const auto line_number = ReadInteger<int16_t>(NextWord(rest));
      if (!line_number) return Error("line must be a 16-bit number");
      event.line = *line_number;
      event.text = std::string(rest);
    }
    return QueueAnswer(device.Queue(std::move(event)));
  }

  const bool with_text = command == "callerid" || command == "dial";
  const LineCommand* plain = nullptr;
  for (const LineCommand& c : kLineCommands)
    if (command == c.name) plain = &c;
  if (!with_text && plain == nullptr) return Error("unknown command " + std::string(command));

  // Plain commands take the whole rest as the line, so "ring 2 x" fails because "2 x" is not a
  // whole number.
  const std::string_view line_word = with_text ? NextWord(rest) : rest;
  const auto line_number = ReadInteger<int16_t>(line_word);
  if (!line_number) return Error("line must be a 16-bit number");
  SimEvent event;
  event.line = *line_number;
  if (with_text) {
    event.code = command == "callerid" ? service::kDeviceCallerID : service::kDeviceDialNumber;
    event.text = std::string(rest);
  } else {
    event.code = plain->code;
  }
  return QueueAnswer(device.Queue(std::move(event)));
}

}  // namespace zarvo::devicesim
