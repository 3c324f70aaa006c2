// setup_program.h - the setup program's one run function, behind its thin main.
#pragma once

namespace zarvo::setup {

// Runs ZarvoCallerIDSetup; returns the program's exit code.
int RunSetupProgram(int argc, char** argv);

}  // namespace zarvo::setup
