// install_files.h - the file operations of the service installer.
//
// Whole tasks, as the installer needs them: make a file deletable, delete
// it, tell whether another program holds it, write a program file. Windows:
// file attributes and share modes. Linux: the owner's write bit, unlink,
// and an exclusive open that fails for a running program (ETXTBSY) or a
// file another process holds locked.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

namespace zarvo::platform {

class FileWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Clears the read-only state; false when the file is missing or refused.
bool SetFileAttributesNormal(const std::string& path);
// False when the file is missing or the delete is refused.
bool DeleteFileAt(const std::string& path);
// Opens the existing file for reading and writing with nobody else allowed
// in, then closes it; false when that open fails for any reason.
bool CanOpenExclusively(const std::string& path);
// Creates or overwrites `path` with `data` (missing folders are made); the
// file can be run as a program. Throws FileWriteError with the system's
// message.
void WriteProgramFile(const std::string& path, std::span<const uint8_t> data);

}  // namespace zarvo::platform
