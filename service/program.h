// program.h - the service program's one run function, shared by the thin
// platform entry points.
#pragma once

namespace zarvo::service {

int RunServiceProgram();

}  // namespace zarvo::service
