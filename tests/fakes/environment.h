// environment.h - setting and clearing environment variables in tests.
//
// The C library has no portable call for it; each platform brings its own.
#pragma once

#include <string>

namespace zarvo::testing {

void SetEnvironment(const std::string& name, const std::string& value);
void UnsetEnvironment(const std::string& name);

}  // namespace zarvo::testing
