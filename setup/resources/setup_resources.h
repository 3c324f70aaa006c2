// setup_resources.h - the files the setup program carries inside itself.
//
// "Service" is the service program and "Dll" the device library, linked
// into the setup at build time. A build without the device library target
// carries no "Dll" resource; the installer then reports it missing.
#pragma once

#include <memory>

#include "platform/program_resources.h"

namespace zarvo::setup {

std::unique_ptr<platform::ProgramResources> SetupResources();

}  // namespace zarvo::setup
