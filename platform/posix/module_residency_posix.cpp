// module_residency_posix.cpp - nothing to do: dlclose may run the destructors.
#include "platform/module_residency.h"

namespace zarvo::platform {

void KeepOwnModuleLoaded() {}

}  // namespace zarvo::platform
