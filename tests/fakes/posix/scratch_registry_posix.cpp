// scratch_registry_posix.cpp - nothing to do: the store follows ZARVO_ROOT.
#include "tests/fakes/scratch_registry.h"

namespace zarvo::fakes {

std::function<void()> RedirectMachineRegistry() {
  return [] {};
}

}  // namespace zarvo::fakes
