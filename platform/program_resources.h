// program_resources.h - the data files a program carries inside itself.
//
// The setup carries the service program ("Service") and the device library
// ("Dll"). Windows: raw data resources. Linux: the bytes are linked into the
// executable at build time and listed in a table (see setup/resources).
// Names compare without regard to case.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace zarvo::platform {

class ProgramResources {
 public:
  virtual ~ProgramResources() = default;
  // The resource's bytes; nullopt when there is none of that name.
  virtual std::optional<std::span<const uint8_t>> Find(std::string_view name) const = 0;
};

struct EmbeddedResource {
  const char* name;
  const uint8_t* begin;
  const uint8_t* end;
};

// Resources backed by bytes that live as long as the program.
std::unique_ptr<ProgramResources> ResourcesFromTable(std::vector<EmbeddedResource> table);

// Windows: the running program's raw data (RCDATA) resources. Linux
// programs carry none (the setup links its files in as a table instead).
std::unique_ptr<ProgramResources> OwnDataResources();

}  // namespace zarvo::platform
