// reg_text_lines.h - the lines of a .reg text file, decoded to UTF-8 as they are read.
//
// A byte-order mark selects UTF-16 little-endian, UTF-16 big-endian or
// UTF-8; a file without one is in the system's 8-bit character set. Lines
// end at CR LF, LF or CR. The file is read in blocks, so memory stays
// bounded by the longest line, whatever the file's size; a line longer
// than kMaxLineBytes is cut there and reported as overlong (such a line is
// never a settings line).
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace zarvo::setup {

class RegTextLines {
 public:
  static constexpr size_t kMaxLineBytes = 4u << 20;

  // Throws std::runtime_error when the file cannot be opened.
  explicit RegTextLines(const std::string& path);

  // The next line without its end, as UTF-8 (invalid input repaired to
  // U+FFFD). False at the end of the file. `overlong` tells that the line
  // was cut. Throws std::runtime_error when reading fails.
  bool Next(std::string& line, bool& overlong);

 private:
  enum class Encoding { Utf16Le, Utf16Be, Utf8, System };

  // Appends the next block of decoded text to FPending; false at the end.
  bool Fill();
  std::string FinishLine(std::string raw) const;

  std::ifstream FIn;
  Encoding FEncoding = Encoding::System;
  std::string FPending;  // read (UTF-8 or raw 8-bit); returned up to FPos
  size_t FPos = 0;
  std::string FBlock;           // the last block read from the file
  std::string FOddByte;         // UTF-16: a unit split across blocks
  char16_t FHighSurrogate = 0;  // UTF-16: a pair split across blocks
  bool FSkipLf = false;         // the last line ended with CR
  bool FEof = false;
};

}  // namespace zarvo::setup
