// whole_files.h - small state files read and replaced as a whole.
//
// The call history file is read once when the device monitor starts and
// replaced after every change. Replacing goes through a temporary file
// beside the target that is written, flushed to disk and renamed over it,
// so a crash or a full disk leaves either the old or the new content, never
// a truncated file. A path that is a symbolic link is resolved first: the
// link stays and its target receives the new content.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zarvo::platform {

// The file's bytes; nullopt when it is missing or cannot be read.
std::optional<std::string> ReadWholeFile(const std::string& path);

enum class CreateOutcome {
  kCreated,       // the file did not exist and now exists, empty
  kAlreadyThere,  // something exists at the path (left untouched)
  kFailed,        // it did not exist and could not be created
};

// Creates an empty file when nothing exists at `path`; never truncates.
CreateOutcome CreateEmptyFileIfMissing(const std::string& path);

// Replaces the content of the file at `path` (its link target, when it is
// a symbolic link) atomically. The file keeps its permissions. False when
// anything failed; the old content is then still in place.
bool ReplaceFileAtomically(const std::string& path, std::string_view bytes);

// Replaces whole state files. The service writes its history file through
// one, so a test can put a full or read-only disk under it.
class WholeFileWriter {
 public:
  virtual ~WholeFileWriter() = default;
  // As ReplaceFileAtomically.
  virtual bool Replace(const std::string& path, std::string_view bytes) = 0;
};

// The writer on ReplaceFileAtomically.
std::shared_ptr<WholeFileWriter> SystemWholeFileWriter();

}  // namespace zarvo::platform
