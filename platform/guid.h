// guid.h - fresh GUIDs as text.
//
// Call IDs are new GUIDs written as 36 upper-case characters (8-4-4-4-12,
// no braces). The generator is an object so tests can hand out IDs they
// know in advance.
#pragma once

#include <memory>
#include <string>

namespace zarvo::platform {

class GuidGenerator {
 public:
  virtual ~GuidGenerator() = default;
  // "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX", upper-case hexadecimal.
  virtual std::string NewGuidText() = 0;
};

// The system's generator (random GUIDs).
std::shared_ptr<GuidGenerator> SystemGuidGenerator();

}  // namespace zarvo::platform
