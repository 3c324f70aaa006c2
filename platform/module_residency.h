// module_residency.h - keeping a loaded library in memory until the process ends.
//
// The simulated device library runs threads that its static objects join
// when they are destroyed. Windows destroys a DLL's static objects under
// the loader lock, where joining a thread never returns; so there the
// library stays loaded once it has started them (a later FreeLibrary leaves
// it in place, and its threads are ended with the process). Linux unloads
// libraries without that lock, and nothing needs doing.
#pragma once

namespace zarvo::platform {

// Keeps the library (or program) that contains this function loaded.
void KeepOwnModuleLoaded();

}  // namespace zarvo::platform
