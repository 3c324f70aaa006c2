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

RegTextLines::RegTextLines(const std::string& path) : in_(path, std::ios::binary) {
  if (!in_) throw std::runtime_error("Cannot open file \"" + path + "\"");
  char bom[3] = {};
  in_.read(bom, 3);
  const std::streamsize got = in_.gcount();
  const auto b = [&](int i) { return static_cast<unsigned char>(bom[i]); };
  size_t used = 0;
  if (got >= 2 && b(0) == 0xFF && b(1) == 0xFE) {
    encoding_ = Encoding::Utf16Le;
    used = 2;
  } else if (got >= 2 && b(0) == 0xFE && b(1) == 0xFF) {
    encoding_ = Encoding::Utf16Be;
    used = 2;
  } else if (got >= 3 && b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF) {
    encoding_ = Encoding::Utf8;
    used = 3;
  }
  // Bytes after the mark belong to the text.
  const std::string rest(bom + used, static_cast<size_t>(got) - used);
  if (encoding_ == Encoding::Utf16Le || encoding_ == Encoding::Utf16Be)
    odd_byte_ = rest;
  else
    pending_ = rest;
  in_.clear(in_.rdstate() & ~std::ios::failbit & ~std::ios::eofbit);
}

bool RegTextLines::Fill() {
  if (eof_) return false;
  // One block buffer for the whole read keeps the allocations flat.
  block_.resize(kBlockBytes);
  in_.read(block_.data(), static_cast<std::streamsize>(block_.size()));
  if (in_.bad()) throw std::runtime_error("Error reading the file");
  block_.resize(static_cast<size_t>(in_.gcount()));
  const std::string& block = block_;
  if (in_.eof() || block.empty()) eof_ = true;
  if (encoding_ != Encoding::Utf16Le && encoding_ != Encoding::Utf16Be) {
    pending_ += block;
    return !block.empty() || !eof_;
  }
  const std::string bytes = odd_byte_ + block;
  const size_t whole = bytes.size() & ~size_t{1};
  odd_byte_ = bytes.substr(whole);
  const bool le = encoding_ == Encoding::Utf16Le;
  std::u16string units;
  units.reserve(whole / 2 + 1);
  if (high_surrogate_ != 0) units += high_surrogate_;
  high_surrogate_ = 0;
  for (size_t i = 0; i < whole; i += 2) {
    const auto lo = static_cast<unsigned char>(bytes[le ? i : i + 1]);
    const auto hi = static_cast<unsigned char>(bytes[le ? i + 1 : i]);
    units += static_cast<char16_t>(lo | hi << 8);
  }
  // A high surrogate at the end of a block may pair with the next block's
  // first unit; at the end of the file it stays alone (U+FFFD).
  if (!eof_ && !units.empty() && units.back() >= 0xD800 && units.back() <= 0xDBFF) {
    high_surrogate_ = units.back();
    units.pop_back();
  }
  pending_ += text::Utf16ToUtf8(units);
  // A lone byte at the very end is half a character: dropped.
  return !block.empty() || !eof_;
}

std::string RegTextLines::FinishLine(std::string raw) const {
  // Plain ASCII means the same in every set this reader accepts.
  bool ascii = true;
  for (char c : raw) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) return raw;
  switch (encoding_) {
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
    raw.append(pending_, pos_, std::min(count, room));
  };
  while (true) {
    while (pos_ == pending_.size()) {
      pending_.clear();
      pos_ = 0;
      if (!Fill()) {
        if (!found) return false;
        line = FinishLine(std::move(raw));
        return true;
      }
    }
    if (skip_lf_) {
      skip_lf_ = false;
      if (pending_[pos_] == '\n') {
        ++pos_;
        continue;
      }
    }
    found = true;
    const size_t end = pending_.find_first_of("\r\n", pos_);
    if (end != std::string::npos) {
      take(end - pos_);
      skip_lf_ = pending_[end] == '\r';
      pos_ = end + 1;
      line = FinishLine(std::move(raw));
      return true;
    }
    take(pending_.size() - pos_);
    pos_ = pending_.size();
  }
}

}  // namespace zarvo::setup
