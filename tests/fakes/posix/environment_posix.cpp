// environment_posix.cpp - setenv and unsetenv.
#include <cstdlib>

#include "tests/fakes/environment.h"

namespace zarvo::fakes {

// The final argument 1 overwrites a value already set, so a test can change a variable again.
void SetEnvironment(const std::string& name, const std::string& value) {
  ::setenv(name.c_str(), value.c_str(), 1);
}

void UnsetEnvironment(const std::string& name) {
  ::unsetenv(name.c_str());
}

}  // namespace zarvo::fakes
