// reg_export.h - a key of the settings store written as .reg text that ParseRegFile reads back.
//
// The text is the header line, then per key (the key and its subkeys, depth
// first) a "[HIVE\path]" line and one line per value: strings verbatim
// between quotes (the reader interprets no escape), numbers as "dword:",
// binary data as "hex:" wrapped with continuation lines, and the kinds the
// reader keeps as hexadecimal text as "hex(2):", "hex(7):" and "hex(b):".
// A value that cannot be written so that it reads back unchanged is an
// error naming it.
#pragma once

#include <stdexcept>
#include <string>

#include "platform/registry.h"

namespace zarvo::setup {

class ERegExportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The .reg text (UTF-8, CR LF line ends) of `path` under `hive` and its
// subkeys. Throws ERegExportError for a key that does not exist or a value
// that cannot be written.
std::string ExportRegText(platform::Registry& registry, platform::RegHive hive,
                          const std::string& path);

// The text as the file is written: UTF-16LE with its byte-order mark, as
// the system's own editor writes .reg files.
std::string EncodeRegFile(const std::string& utf8_text);

}  // namespace zarvo::setup
