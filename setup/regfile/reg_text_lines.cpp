// reg_text_lines.cpp - block-wise decoding and line splitting of .reg files.
#include "setup/regfile/reg_text_lines.h"

#include <algorithm>
#include <stdexcept>

#include "common/text/utf.h"
#include "platform/charset.h"

namespace zarvo::setup {
namespace {

constexpr size_t kBlockBytes = 64 * 1024;

}  // namespace

RegTextLines::RegTextLines(const std::string& path) : FIn(path, std::ios::binary) {
  if (!FIn) throw std::runtime_error("Cannot open file \"" + path + "\"");
  char bom[3] = {};
  FIn.read(bom, 3);
  const std::streamsize got = FIn.gcount();
  const auto b = [&](int i) { return static_cast<unsigned char>(bom[i]); };
  size_t used = 0;
  if (got >= 2 && b(0) == 0xFF && b(1) == 0xFE) {
    FEncoding = Encoding::Utf16Le;
    used = 2;
  } else if (got >= 2 && b(0) == 0xFE && b(1) == 0xFF) {
    FEncoding = Encoding::Utf16Be;
    used = 2;
  } else if (got >= 3 && b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF) {
    FEncoding = Encoding::Utf8;
    used = 3;
  }
  // Bytes after the mark belong to the text.
  const std::string rest(bom + used, static_cast<size_t>(got) - used);
  if (FEncoding == Encoding::Utf16Le || FEncoding == Encoding::Utf16Be)
    FOddByte = rest;
  else
    FPending = rest;
  FIn.clear(FIn.rdstate() & ~std::ios::failbit & ~std::ios::eofbit);
}

bool RegTextLines::Fill() {
  if (FEof) return false;
  // One block buffer for the whole read keeps the allocations flat.
  FBlock.resize(kBlockBytes);
  FIn.read(FBlock.data(), static_cast<std::streamsize>(FBlock.size()));
  if (FIn.bad()) throw std::runtime_error("Error reading the file");
  FBlock.resize(static_cast<size_t>(FIn.gcount()));
  const std::string& block = FBlock;
  if (FIn.eof() || block.empty()) FEof = true;
  if (FEncoding != Encoding::Utf16Le && FEncoding != Encoding::Utf16Be) {
    FPending += block;
    return !block.empty() || !FEof;
  }
  const std::string bytes = FOddByte + block;
  const size_t whole = bytes.size() & ~size_t{1};
  FOddByte = bytes.substr(whole);
  const bool le = FEncoding == Encoding::Utf16Le;
  std::u16string units;
  units.reserve(whole / 2 + 1);
  if (FHighSurrogate != 0) units += FHighSurrogate;
  FHighSurrogate = 0;
  for (size_t i = 0; i < whole; i += 2) {
    const auto lo = static_cast<unsigned char>(bytes[le ? i : i + 1]);
    const auto hi = static_cast<unsigned char>(bytes[le ? i + 1 : i]);
    units += static_cast<char16_t>(lo | hi << 8);
  }
  // A high surrogate at the end of a block may pair with the next block's
  // first unit; at the end of the file it stays alone (U+FFFD).
  if (!FEof && !units.empty() && units.back() >= 0xD800 && units.back() <= 0xDBFF) {
    FHighSurrogate = units.back();
    units.pop_back();
  }
  FPending += text::Utf16ToUtf8(units);
  // A lone byte at the very end is half a character: dropped.
  return !block.empty() || !FEof;
}

std::string RegTextLines::FinishLine(std::string raw) const {
  // Plain ASCII means the same in every set this reader accepts.
  bool ascii = true;
  for (char c : raw) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) return raw;
  switch (FEncoding) {
    case Encoding::System: return platform::SystemCodePageToUtf8(raw);
    case Encoding::Utf8: return text::Utf32ToUtf8(text::Utf8ToUtf32(raw));
    case Encoding::Utf16Le:
    case Encoding::Utf16Be: break;  // decoded already
  }
  return raw;
}

bool RegTextLines::Next(std::string& line, bool& overlong) {
  overlong = false;
  std::string raw;
  bool found = false;  // the line has at least begun
  const auto take = [&](size_t count) {
    const size_t room = kMaxLineBytes - raw.size();
    if (count > room) overlong = true;
    raw.append(FPending, FPos, std::min(count, room));
  };
  while (true) {
    while (FPos == FPending.size()) {
      FPending.clear();
      FPos = 0;
      if (!Fill()) {
        if (!found) return false;
        line = FinishLine(std::move(raw));
        return true;
      }
    }
    if (FSkipLf) {
      FSkipLf = false;
      if (FPending[FPos] == '\n') {
        ++FPos;
        continue;
      }
    }
    found = true;
    const size_t end = FPending.find_first_of("\r\n", FPos);
    if (end != std::string::npos) {
      take(end - FPos);
      FSkipLf = FPending[end] == '\r';
      FPos = end + 1;
      line = FinishLine(std::move(raw));
      return true;
    }
    take(FPending.size() - FPos);
    FPos = FPending.size();
  }
}

}  // namespace zarvo::setup
