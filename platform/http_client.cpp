// http_client.cpp - the part of the HTTP clients both platforms share.
#include "platform/http_client.h"

#include <cstdint>

namespace zarvo::platform {
namespace {

std::string Base64(const std::string& bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    // Three input bytes are packed into 24 bits and cut into four 6-bit digits; "Man" gives
    // "TWFu".
    uint32_t n = uint32_t{static_cast<uint8_t>(bytes[i])} << 16;
    if (i + 1 < bytes.size()) n |= uint32_t{static_cast<uint8_t>(bytes[i + 1])} << 8;
    if (i + 2 < bytes.size()) n |= uint32_t{static_cast<uint8_t>(bytes[i + 2])};
    out += kDigits[n >> 18 & 63];
    out += kDigits[n >> 12 & 63];
    // A short last group is padded with '=': two bytes "Ma" give "TWE=", one byte "M" gives
    // "TQ==".
    out += i + 1 < bytes.size() ? kDigits[n >> 6 & 63] : '=';
    out += i + 2 < bytes.size() ? kDigits[n & 63] : '=';
  }
  return out;
}

}  // namespace

std::string BasicAuthorizationValue(const HttpBasicCredentials& credentials) {
  // For user "a" and password "b" this is "Basic " followed by the base64 of "a:b", "YTpi".
  return "Basic " + Base64(credentials.user_name + ":" + credentials.password);
}

}  // namespace zarvo::platform
