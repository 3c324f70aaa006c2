// state_folder_posix.cpp - creating a folder and its missing parents.
//
// Each missing part of the path is made with mkdir and then given the asked
// mode explicitly (mkdir alone is narrowed by the umask); parts that exist
// already are left as they are.
#include "platform/posix/state_folder_posix.h"

#include <sys/stat.h>

#include <cerrno>

namespace zarvo::platform::posix {

int MakeFolders(const std::string& folder, mode_t mode) {
  for (size_t end = 1; end <= folder.size(); ++end) {
    if (end != folder.size() && folder[end] != '/') continue;
    const std::string part = folder.substr(0, end);
    if (::mkdir(part.c_str(), mode) == 0) {
      if (::chmod(part.c_str(), mode) != 0) return errno;
      continue;
    }
    if (errno != EEXIST) return errno;
    struct stat st {};
    if (::stat(part.c_str(), &st) != 0) return errno;
    if (!S_ISDIR(st.st_mode)) return ENOTDIR;
  }
  return 0;
}

}  // namespace zarvo::platform::posix
