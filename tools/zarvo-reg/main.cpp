// main.cpp - zarvo-reg's entry: the machine's settings store and the process's console.
//
// Everything else lives in reg_command.cpp, so tests run the same commands
// against a store of their own.
#include <iostream>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/registry.h"
#include "tools/zarvo-reg/reg_command.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  auto registry = zarvo::platform::OpenMachineRegistry();
  zarvo::tools::RegConsole console{std::cout, std::cerr, std::cin,
                                   zarvo::platform::StandardInputIsTerminal()};
  return zarvo::tools::RunRegCommand(args, *registry, console);
}
