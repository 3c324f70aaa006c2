// http_message.cpp - header lookups.
#include "service/http/http_message.h"

#include "common/text/text.h"

namespace zarvo::service {

std::string HttpRequest::Header(std::string_view name) const {
  // A linear scan, so a repeated header yields only its first value.
  for (const auto& [key, value] : headers)
    if (text::EqualsIgnoreAsciiCase(key, name)) return value;
  return {};
}

void HttpResponse::SetHeader(std::string name, std::string value) {
  // A name already present in any case keeps its spelling and takes the new value; a new name is
  // appended.
  for (auto& [key, existing] : headers) {
    if (text::EqualsIgnoreAsciiCase(key, name)) {
      existing = std::move(value);
      return;
    }
  }
  headers.emplace_back(std::move(name), std::move(value));
}

}  // namespace zarvo::service
