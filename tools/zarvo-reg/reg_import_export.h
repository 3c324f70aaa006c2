// reg_import_export.h - zarvo-reg's import and export: .reg files in and out of the store.
//
// Both are built on the setup's own .reg reader and writers, so a file the
// tool exports is exactly what the setup's default install would import.
#pragma once

#include <string>
#include <vector>

#include "platform/registry.h"
#include "tools/zarvo-reg/reg_command.h"

namespace zarvo::tools {

// zarvo-reg IMPORT FILE
int RunImport(const std::vector<std::string>& args, platform::Registry& registry,
              RegConsole& console);
// zarvo-reg EXPORT KEY FILE [/y]
int RunExport(const std::vector<std::string>& args, platform::Registry& registry,
              RegConsole& console);

inline constexpr const char* kImportUsage = R"(
zarvo-reg IMPORT FileName

  FileName  The .reg file to import (UTF-16 or UTF-8 with a byte-order mark,
            or the locale's character set without one). Every key section
            is written to its own key; StatusLoginPassword,
            CallHistoryPassword, StatusAuthPassword and
            CallHistoryAuthPassword are stored protected, as the setup
            stores them.

Examples:

  zarvo-reg IMPORT ZarvoCallerID.reg
)";

inline constexpr const char* kExportUsage = R"(
zarvo-reg EXPORT KeyName FileName [/y]

  KeyName   ROOTKEY\SubKey (see zarvo-reg ADD /?); the key is written with
            all its subkeys.
  FileName  The .reg file to write (UTF-16LE with a byte-order mark).
  /y        Overwrites an existing file without a question. Without /y the
            question is asked at a terminal; when input is not a terminal
            the command refuses, so scripts must pass /y.

  Strings are written between quotes without escapes, as the setup's reader
  reads them; a string holding a double quote or a line break cannot be
  written so and is reported as an error.

Examples:

  zarvo-reg EXPORT HKLM\Software\OrvelleTamsk\ZarvoCallerID\v1 settings.reg /y
)";

}  // namespace zarvo::tools
