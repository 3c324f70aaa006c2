// install_files_posix.cpp - the installer's file operations on Linux.
//
// Linux has no share modes. The exclusive-open test opens the file for
// reading and writing (which fails with ETXTBSY while it runs as a program)
// and takes a non-blocking exclusive lock on it (which fails while another
// open file holds a lock), the nearest to Windows' "no sharing" open.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/install_files.h"
#include "platform/posix/file_io_posix.h"
#include "platform/posix/state_folder_posix.h"

namespace zarvo::platform {
namespace {

constexpr mode_t kProgramMode = 0755;
constexpr mode_t kFolderMode = 0755;

std::string ParentFolder(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool SetFileAttributesNormal(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return ::chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR) == 0;
}

bool DeleteFileAt(const std::string& path) {
  return ::unlink(path.c_str()) == 0;
}

bool CanOpenExclusively(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);  // also releases the lock
  return locked;
}

void WriteProgramFile(const std::string& path, std::span<const uint8_t> data) {
  const std::string folder = ParentFolder(path);
  if (!folder.empty()) {
    if (const int error = posix::MakeFolders(folder, kFolderMode); error != 0)
      throw FileWriteError(std::string("Cannot create folder ") + folder + ": " +
                           std::strerror(error));
  }
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kProgramMode);
  if (fd < 0)
    throw FileWriteError(std::string("Cannot create file \"") + path + "\". " +
                         std::strerror(errno));
  if (!posix::WriteAll(fd, data.data(), data.size())) {
    const int error = errno;
    ::close(fd);
    throw FileWriteError(std::string("Cannot write file \"") + path + "\". " +
                         std::strerror(error));
  }
  // An existing file keeps its old mode through O_TRUNC; a program must run.
  ::fchmod(fd, kProgramMode);
  if (::close(fd) != 0)
    throw FileWriteError(std::string("Cannot write file \"") + path + "\". " +
                         std::strerror(errno));
}

}  // namespace zarvo::platform
