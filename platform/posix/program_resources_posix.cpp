// program_resources_posix.cpp - a Linux program has no data resources of its own.
#include "platform/program_resources.h"

namespace zarvo::platform {

std::unique_ptr<ProgramResources> OwnDataResources() {
  return ResourcesFromTable({});
}

}  // namespace zarvo::platform
