// console.h - what a command-line tool needs to know about its terminal.
//
// Admin tools ask before destructive steps only when a person can answer;
// in a script they refuse instead.
#pragma once

namespace zarvo::platform {

// True when standard input is an interactive terminal.
bool StandardInputIsTerminal();

}  // namespace zarvo::platform
