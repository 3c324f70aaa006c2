// whole_file_writer.cpp - the system's WholeFileWriter, on the platform's
// atomic replace.
#include <memory>

#include "platform/whole_files.h"

namespace zarvo::platform {
namespace {

class SystemWriter final : public WholeFileWriter {
 public:
  bool Replace(const std::string& path, std::string_view bytes) override {
    return ReplaceFileAtomically(path, bytes);
  }
};

}  // namespace

std::shared_ptr<WholeFileWriter> SystemWholeFileWriter() {
  return std::make_shared<SystemWriter>();
}

}  // namespace zarvo::platform
