// url_text.h - making an address text a valid URL.
//
// The upload addresses come from settings typed by a person, so they may
// hold blanks, non-ASCII letters and other characters a URL cannot carry;
// HTTP stacks refuse such a URL outright. Both platforms' HTTP clients send
// what this function makes of the address, so they agree on every URL.
#pragma once

#include <string>
#include <string_view>

namespace zarvo::text {

// `url` with every byte a URL cannot carry percent-encoded (%XX, upper-case
// hexadecimal, the UTF-8 bytes of a character one by one): blanks, control
// characters, non-ASCII bytes, the characters " < > \ ^ ` { | }, a "%" that
// does not start a %XX escape, a "#" after the first one, and "[" or "]"
// outside the host. Everything else, existing %XX escapes included, stays
// as it is, so a valid URL comes back unchanged.
std::string EncodeURL(std::string_view url);

// What an HTTP request names of `url` ("scheme://host" followed by path and
// query): the path and query, "/" for an empty path, no fragment.
// "http://h?a=b" gives "/?a=b".
std::string RequestTarget(std::string_view url);

}  // namespace zarvo::text
