// reg_trace_texts.h - the RegTrace lines of the .reg reader and writers.
//
// Shared by the reader and the writers, so that each text is written once.
#pragma once

namespace zarvo::setup::trace {

inline constexpr char kNoRegFile[] = "Not any .Reg file was found.";
inline constexpr char kFileNotFound[] = "File not found: ";
inline constexpr char kError[] = "Error: ";
inline constexpr char kProcessing[] = "Processing registry file: ";
inline constexpr char kCompleted[] = "Registry update completed successfully!";
inline constexpr char kInvalidPath[] = "Invalid registry path: ";
inline constexpr char kCreatingKey[] = "Creating key: ";
inline constexpr char kFailedCreate[] = "Failed to create key: ";
inline constexpr char kFailedOpen[] = "Failed to open key: ";
inline constexpr char kNoPath[] = "No registry path specified";
inline constexpr char kKeyUpdated[] = "Registry key updated successfully: ";
inline constexpr char kString[] = "Setting string value: ";
inline constexpr char kDWord[] = "Setting DWORD value: ";
inline constexpr char kBinary[] = "Setting binary value: ";
inline constexpr char kExpand[] = "Setting expandable string value: ";
inline constexpr char kMulti[] = "Setting multi-string value: ";
inline constexpr char kQWord[] = "Setting QWORD value: ";
// Our own: a hexadecimal payload that is no valid typed value.
inline constexpr char kNotDecoded[] = "Skipped, the hexadecimal data does not decode: ";

}  // namespace zarvo::setup::trace
