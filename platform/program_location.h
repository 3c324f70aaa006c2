// program_location.h - where the running program lives.
//
// The setup looks for its settings file beside its own executable.
#pragma once

#include <string>

namespace zarvo::platform {

// The folder that holds the running executable; "" when it cannot be told.
std::string ProgramFolder();

}  // namespace zarvo::platform
