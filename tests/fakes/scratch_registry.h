// scratch_registry.h - a fresh, empty registry for one test.
//
// On Linux the settings store lives under ZARVO_ROOT, so a TempRoot already
// brings an empty one. On Windows the registry is the system's: the
// process's HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER are redirected to new
// keys of their own under HKEY_CURRENT_USER\Software\ZarvoCallerIDTests for
// the test's life, and the keys are deleted afterwards. TempRoot does this
// for every test.
#pragma once

#include <functional>

namespace zarvo::fakes {

// Redirects the machine registry; the returned action undoes it (and must
// run, in reverse order of the redirections, before the process ends).
std::function<void()> RedirectMachineRegistry();

}  // namespace zarvo::fakes
