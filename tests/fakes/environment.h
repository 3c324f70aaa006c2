// environment.h - setting and clearing environment variables in tests.
//
// The C library has no portable call for it; each platform brings its own.
#pragma once

#include <string>

namespace zarvo::testing {

void SetEnvironment(const std::string& name, const std::string& value);
void UnsetEnvironment(const std::string& name);

// The variables that send the transfer library's requests through a proxy.
inline constexpr const char* kProxyVariables[] = {"http_proxy",  "HTTP_PROXY", "https_proxy",
                                                  "HTTPS_PROXY", "all_proxy",  "ALL_PROXY"};

// Requests to 127.0.0.1 must never detour through a proxy of the machine.
inline void ClearProxyEnvironment() {
  for (const char* name : kProxyVariables) UnsetEnvironment(name);
}

}  // namespace zarvo::testing
