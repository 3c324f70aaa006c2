// files_posix.cpp - file tests and appending without creating.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/posix/file_io_posix.h"

namespace zarvo::platform {
namespace {

class PosixAppendFile : public AppendFile {
 public:
  explicit PosixAppendFile(int fd) : FFd(fd) {}
  ~PosixAppendFile() override { Close(); }

  bool Write(std::string_view bytes) override {
    return FFd >= 0 && posix::WriteAll(FFd, bytes.data(), bytes.size());
  }

  void Close() override {
    if (FFd >= 0) ::close(FFd);
    FFd = -1;
  }

 private:
  int FFd;
};

}  // namespace

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::unique_ptr<AppendFile> OpenForAppend(const std::string& path) {
  // Linux cannot keep other programs from writing or deleting an open file;
  // O_APPEND at least keeps our lines whole at the file's end.
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) return nullptr;
  return std::make_unique<PosixAppendFile>(fd);
}

}  // namespace zarvo::platform
