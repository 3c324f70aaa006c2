// environment_win.cpp - _putenv_s, which updates the C runtime's copy (what
// getenv reads) and the process environment alike.
#include <cstdlib>

#include "tests/fakes/environment.h"

namespace zarvo::fakes {

void SetEnvironment(const std::string& name, const std::string& value) {
  ::_putenv_s(name.c_str(), value.c_str());
}

void UnsetEnvironment(const std::string& name) {
  // An empty value removes the variable.
  ::_putenv_s(name.c_str(), "");
}

}  // namespace zarvo::fakes
