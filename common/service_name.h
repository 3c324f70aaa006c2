// service_name.h - the name the service runs under.
//
// The service registers with the service manager by this name and the setup
// installs, stops and removes it by the same one, so it lives in one place.
#pragma once

namespace zarvo {

inline constexpr char kServiceName[] = "CallerID_Service";

}  // namespace zarvo
