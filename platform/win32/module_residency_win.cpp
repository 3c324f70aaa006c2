// module_residency_win.cpp - pinning the module that holds this code.
//
// GetModuleHandleExW with the pin flag, for the module found by the address
// of this very function: FreeLibrary no longer unloads it.
#include <windows.h>

#include "platform/module_residency.h"

namespace zarvo::platform {

void KeepOwnModuleLoaded() {
  HMODULE module = nullptr;
  ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCWSTR>(&KeepOwnModuleLoaded), &module);
}

}  // namespace zarvo::platform
