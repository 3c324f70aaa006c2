// data_protection.h - secrets at rest, bound to this machine.
//
// Windows: DPAPI in local-machine scope. Linux: authenticated encryption
// with a machine key file readable by root only, created on first use.
// A protected blob only ever opens on the machine that made it.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

namespace zarvo::platform {

class DataProtectionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws DataProtectionError when the machine key cannot be read or made.
std::vector<uint8_t> ProtectData(const std::vector<uint8_t>& plain);
// nullopt when the blob was not made here, was altered, or the key is
// unreadable.
std::optional<std::vector<uint8_t>> UnprotectData(const std::vector<uint8_t>& blob);

}  // namespace zarvo::platform
