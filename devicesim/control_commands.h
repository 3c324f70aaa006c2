// control_commands.h - the simulated device's control language.
//
// One command per line, answered with "OK" or "ERR <reason>":
//   connect <lines> <status-digits> <serial> <firmware>
//   disconnect
//   ring|answer|hookoff|hookon|missed|linedown|lineup <line>
//   callerid <line> <number>      dial <line> <digits>
//   raw <code> [<line> [<text>]]  (queue any event code)
//   linecount <text>              linestatus [<text>]
// The last word of connect, callerid, dial and raw, and the text of
// linecount and linestatus, run to the end of the line (spaces included).
// linecount and linestatus script the answers of Get_Line_NO and
// GetLineStatus; a script stays until a connect that comes after it has
// answered, so one sent before a connect answers that connect's queries.
#pragma once

#include <string>
#include <string_view>

#include "devicesim/sim_device.h"

namespace zarvo::devicesim {

inline constexpr char kAnswerOK[] = "OK";

// Runs one command line (without its line end) against `device`; the
// answer line, without line end.
std::string ExecuteControlLine(SimDevice& device, std::string_view line);

}  // namespace zarvo::devicesim
