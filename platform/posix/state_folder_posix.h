// state_folder_posix.h - creating the machine's state folder for the stores that live in it.
//
// The settings store and the machine key both live in the state folder
// under ZARVO_ROOT. Whoever writes first creates it; the folders made here
// get mode 0755 whatever the writer's umask, so a service running as another
// user can still reach the settings store.
#pragma once

#include <sys/types.h>

#include <string>

namespace zarvo::platform::posix {

// Creates `folder` and its missing parents with `mode`. Returns 0, or the
// errno of the step that failed (ENOTDIR when a part of the path is a file).
int MakeFolders(const std::string& folder, mode_t mode);

}  // namespace zarvo::platform::posix
