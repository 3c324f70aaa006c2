// environment.h - setting and clearing environment variables in tests.
//
// The C library has no portable call for it; each platform brings its own.
#pragma once

#include <string>

namespace zarvo::fakes {

void SetEnvironment(const std::string& name, const std::string& value);
void UnsetEnvironment(const std::string& name);

// The variables that would send a transfer library's requests through a
// proxy, and those that would exempt addresses from it. The uploads obey
// none of them; tests set them to prove it.
inline constexpr const char* kProxyVariables[] = {"http_proxy",  "HTTP_PROXY", "https_proxy",
                                                  "HTTPS_PROXY", "all_proxy",  "ALL_PROXY"};
inline constexpr const char* kNoProxyVariables[] = {"no_proxy", "NO_PROXY"};

}  // namespace zarvo::fakes
