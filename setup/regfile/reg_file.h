// reg_file.h - the .reg settings file: reading, lookup of the file, and writing to the store.
//
// The reader is the one place that defines which .reg text the setup
// accepts (see ParseRegFile). The writers put a parsed file or a model into
// the settings store, protecting the stored passwords. `RegTrace` receives a
// line at every step; there is no trace file, so the lines go nowhere
// unless a test observes them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "setup/regfile/reg_key_info.h"

namespace zarvo::setup {

// The file's key sections, one TRegKeyInfo each with Path and RegistryPath
// set to the section's key path. Throws EConvertError for a bad "dword:"
// number or hexadecimal pair (nothing has been written then), and
// std::runtime_error when the file cannot be read.
TRegKeyList ParseRegFile(const std::string& FileName);

// Replaces the values of `info` with every value of the file named by its
// Path (all sections merged; RegistryPath := the last section's key). False
// with `info` unchanged when there is no file or it cannot be read.
bool LoadRegFile(TRegKeyInfo& info);

// Writes every section to its own key. A section without a known hive, or
// whose key cannot be made or opened, is skipped; a refused value write
// throws and ends the whole list.
void WriteKeyList(const TRegKeyList& list, platform::Registry& registry);

// Full paths of the *.reg files (any case) at the top of `folder`, in
// directory order.
std::vector<std::string> FindRegFiles(const std::string& folder);

// The hive named at the start of `path` (long names only, any case), or
// RegHive::None.
platform::RegHive RootKeyFromPath(const std::string& path);
// The path below the hive: every piece after the first backslash-separated
// one; "" when there is no backslash.
std::string SubKeyFromPath(const std::string& path);

// Commas and spaces removed; two digits per byte, an odd last digit
// ignored. Throws EConvertError for a pair that is not hexadecimal.
std::vector<uint8_t> HexTextToBytes(const std::string& text);

void RegTrace(const std::string& line);
// Every line handed to RegTrace goes to `observer`; an empty function
// removes it.
void SetRegTraceObserverForTesting(std::function<void(const std::string&)> observer);

}  // namespace zarvo::setup
