// page_producer.cpp - one pass over the template, tag by tag.
#include "service/web/page_producer.h"

namespace zarvo::service {
namespace {
constexpr std::string_view kTagStart = "<#";
}  // namespace

// Copies the text between tags and puts what the handler writes in place of each tag. For "a<#x p
// q>b" the handler gets name "x" and params "p q", and the output is "a", then its text, then "b".
std::string TPageProducer::Content() const {
  std::string out;
  out.reserve(FTemplate.size());
  size_t pos = 0;
  while (true) {
    const size_t start = FTemplate.find(kTagStart, pos);
    const size_t end =
        start == std::string_view::npos ? start : FTemplate.find('>', start + kTagStart.size());
    // With no further "<#", or a "<#" with no ">" after it, the rest of the template is copied
    // unchanged.
    if (end == std::string_view::npos) {
      out.append(FTemplate.substr(pos));
      return out;
    }
    out.append(FTemplate.substr(pos, start - pos));
    std::string_view inside = FTemplate.substr(start + kTagStart.size(), end - start - 2);
    const size_t blank = inside.find_first_of(" \t\r\n");
    const std::string_view name = inside.substr(0, blank);
    const std::string_view params =
        blank == std::string_view::npos ? std::string_view{} : inside.substr(blank + 1);
    std::string replacement;
    // Without a handler, each tag is dropped.
    if (FOnHtmlTag) FOnHtmlTag(name, params, replacement);
    out += replacement;
    pos = end + 1;
  }
}

}  // namespace zarvo::service
