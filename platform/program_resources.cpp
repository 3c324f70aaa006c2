// program_resources.cpp - resource lookup over a table of embedded byte ranges.
#include "platform/program_resources.h"

#include "common/text/text.h"

namespace zarvo::platform {
namespace {

class TableResources : public ProgramResources {
 public:
  explicit TableResources(std::vector<EmbeddedResource> table) : FTable(std::move(table)) {}

  // Names compare ignoring ASCII case only, and the scan runs in table order, so when two entries
  // differ only in case the earlier one wins.
  std::optional<std::span<const uint8_t>> Find(std::string_view name) const override {
    for (const EmbeddedResource& r : FTable)
      if (text::EqualsIgnoreAsciiCase(r.name, name))
        return std::span<const uint8_t>(r.begin, static_cast<size_t>(r.end - r.begin));
    return std::nullopt;
  }

 private:
  std::vector<EmbeddedResource> FTable;
};

}  // namespace

// The table holds only pointers, so the bytes they point at must outlive the returned object and
// every span Find hands out.
std::unique_ptr<ProgramResources> ResourcesFromTable(std::vector<EmbeddedResource> table) {
  return std::make_unique<TableResources>(std::move(table));
}

}  // namespace zarvo::platform
