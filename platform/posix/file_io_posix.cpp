// file_io_posix.cpp - writing a whole buffer and flushing a folder.
#include "platform/posix/file_io_posix.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace zarvo::platform::posix {

// A short write continues from where it stopped, e.g. 4096 of 10000 bytes written leaves 5904 for
// the next call. A zero-byte write counts as failure, so the loop cannot spin without progress.
bool WriteAll(int fd, const void* data, size_t size) {
  const char* next = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, next, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    next += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

void SyncFolder(const std::string& folder) {
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  ::fsync(dir);
  ::close(dir);
}

}  // namespace zarvo::platform::posix
