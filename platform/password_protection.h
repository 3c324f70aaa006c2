// password_protection.h - the stored passwords' protected form, shared by the setup and the
// service.
//
// A password is protected as its UTF-16LE bytes without a terminating NUL,
// the form the Windows programs hand to DPAPI, so a blob means the same text
// on every platform. The setup writes the blob as REG_BINARY; the service's
// settings reader turns it back into text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarvo::platform {

// Throws DataProtectionError when the machine key cannot be read or made.
std::vector<uint8_t> ProtectPassword(const std::string& utf8);
// nullopt when the blob does not open on this machine (see UnprotectData)
// or does not hold UTF-16 text.
std::optional<std::string> UnprotectPassword(const std::vector<uint8_t>& blob);

// The settings values kept in the protected form: the two login passwords
// and the two authenticators' passwords. Names compare without regard to
// case, as the settings store compares them.
bool IsProtectedPasswordName(std::string_view name);

}  // namespace zarvo::platform
