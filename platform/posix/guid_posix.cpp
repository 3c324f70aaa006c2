// guid_posix.cpp - GUIDs from libuuid.
#include <uuid/uuid.h>

#include "platform/guid.h"

namespace zarvo::platform {
namespace {

class UuidGenerator : public GuidGenerator {
 public:
  // uuid_unparse_upper writes 36 characters plus a terminating NUL into the 37-byte buffer; the
  // string keeps just the 36.
  std::string NewGuidText() override {
    uuid_t id;
    uuid_generate(id);
    char text[37];
    uuid_unparse_upper(id, text);
    return std::string(text, 36);
  }
};

}  // namespace

std::shared_ptr<GuidGenerator> SystemGuidGenerator() {
  // One generator is made on the first call and shared.
  static const std::shared_ptr<GuidGenerator> generator = std::make_shared<UuidGenerator>();
  return generator;
}

}  // namespace zarvo::platform
