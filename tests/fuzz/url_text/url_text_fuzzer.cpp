// url_text_fuzzer.cpp - libFuzzer target: upload addresses.
//
// The input is split at its first NUL into a base URL and a resource.
// JoinURL must join them by the slash rules, and EncodeURL must give a text
// that holds only what a URL may carry, that a second encoding leaves as it
// is, and that decodes to what the address said. A broken rule aborts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/text/url_text.h"
#include "service/uplink/url_join.h"

namespace {

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "url_text_fuzzer: %s\n", what);
  std::abort();
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

// Every %XX escape replaced by its byte; any other "%" stays.
std::string PercentDecoded(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && IsHexDigit(text[i + 1]) &&
        IsHexDigit(text[i + 2])) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

void CheckEncoded(std::string_view url) {
  const std::string encoded = zarvo::text::EncodeURL(url);
  int fragments = 0;
  for (size_t i = 0; i < encoded.size(); ++i) {
    const auto c = static_cast<unsigned char>(encoded[i]);
    Require(c > 0x20 && c < 0x7F, "a blank, control or non-ASCII byte left in the URL");
    Require(std::string_view("\"<>\\^`{|}").find(static_cast<char>(c)) == std::string_view::npos,
            "a character a URL cannot carry left in it");
    if (c == '%')
      Require(i + 2 < encoded.size() && IsHexDigit(encoded[i + 1]) && IsHexDigit(encoded[i + 2]),
              "a '%' that starts no escape");
    if (c == '#') ++fragments;
  }
  Require(fragments <= 1, "more than one '#'");
  Require(zarvo::text::EncodeURL(encoded) == encoded, "encoding an encoded URL changed it");
  Require(PercentDecoded(encoded) == PercentDecoded(url), "the encoded URL says something else");

  const std::string target = zarvo::text::RequestTarget(encoded);
  Require(!target.empty() && target.front() == '/', "a request target without its '/'");
  Require(target.find('#') == std::string::npos, "a request target with a fragment");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\0');
  const std::string_view base = input.substr(0, split);
  const std::string_view resource =
      split == std::string_view::npos ? std::string_view() : input.substr(split + 1);

  const std::string joined = zarvo::service::JoinURL(base, resource);
  Require(joined.find("://") != std::string::npos, "a joined URL without a scheme");
  std::string_view rest = resource;
  while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  Require(joined.ends_with(rest), "the resource is not at the end of the joined URL");
  if (!rest.empty() && rest.front() != '?' && rest.front() != '#')
    Require(joined.size() > rest.size() && joined[joined.size() - rest.size() - 1] == '/',
            "a path resource joined without a slash");

  CheckEncoded(input);
  CheckEncoded(joined);
  return 0;
}
