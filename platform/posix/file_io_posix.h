// file_io_posix.h - the two file-writing steps several Linux implementations share.
#pragma once

#include <cstddef>
#include <string>

namespace zarvo::platform::posix {

// Writes all `size` bytes to `fd`, retrying after EINTR. False when a write
// fails or writes nothing; errno then tells why (when the call set it).
bool WriteAll(int fd, const void* data, size_t size);

// Flushes `folder` itself to disk, so a file just created or renamed in it
// is there after a crash. Best effort: a folder that cannot be opened is
// left alone.
void SyncFolder(const std::string& folder);

}  // namespace zarvo::platform::posix
