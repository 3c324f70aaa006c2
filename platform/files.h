// files.h - the few file operations the service's trace needs.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace zarvo::platform {

// True when `path` names an existing file (a link is followed).
bool FileExists(const std::string& path);

// An existing file opened for writing at its end. Other programs may read
// it while it is open, but not write it (on Windows not delete it either).
class AppendFile {
 public:
  virtual ~AppendFile() = default;
  // False when the bytes could not all be written.
  virtual bool Write(std::string_view bytes) = 0;
  virtual void Close() = 0;
};

// Opens an existing file for appending; never creates it. nullptr when the
// file is missing or cannot be opened.
std::unique_ptr<AppendFile> OpenForAppend(const std::string& path);

}  // namespace zarvo::platform
