// files_win.cpp - the trace file: existence test and appending without creating.
//
// The file is opened with read sharing only: other programs may read it
// while the service holds it, but cannot write to it or delete it.
#include <windows.h>

#include "platform/files.h"
#include "platform/win32/file_io_win.h"
#include "platform/win32/win32_text.h"

namespace zarvo::platform {
namespace {

class WindowsAppendFile : public AppendFile {
 public:
  explicit WindowsAppendFile(win32::UniqueHandle file) : FFile(std::move(file)) {}

  bool Write(std::string_view bytes) override {
    return FFile && win32::WriteAll(FFile.get(), bytes.data(), bytes.size());
  }

  void Close() override { FFile.Reset(); }

 private:
  win32::UniqueHandle FFile;
};

}  // namespace

bool FileExists(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(win32::Wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::unique_ptr<AppendFile> OpenForAppend(const std::string& path) {
  // FILE_APPEND_DATA without FILE_WRITE_DATA: every write lands at the end,
  // whatever another reader does with its own file position.
  win32::UniqueHandle file(::CreateFileW(win32::Wide(path).c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                                         FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return nullptr;
  return std::make_unique<WindowsAppendFile>(std::move(file));
}

}  // namespace zarvo::platform
