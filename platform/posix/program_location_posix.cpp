// program_location_posix.cpp - the running executable's folder, from /proc/self/exe.
#include <unistd.h>

#include <string>

#include "platform/program_location.h"

namespace zarvo::platform {

std::string ProgramFolder() {
  std::string buffer(4096, '\0');
  // readlink neither adds a terminator nor reports truncation. A result filling the whole buffer
  // may be cut off, so it gives an empty string, as a failure does.
  const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (n <= 0 || static_cast<size_t>(n) >= buffer.size()) return {};
  buffer.resize(static_cast<size_t>(n));
  const size_t slash = buffer.rfind('/');
  if (slash == std::string::npos) return {};
  // A program directly in "/" gives "/", not an empty string.
  return slash == 0 ? "/" : buffer.substr(0, slash);
}

}  // namespace zarvo::platform
