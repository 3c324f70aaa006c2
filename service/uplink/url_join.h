// url_join.h - the full URL of an upload from a base URL and a resource.
//
// Every upload (call log, status, call history and their logins) joins its
// two settings the same way, so a base URL written with or without a scheme
// or a trailing slash, and a resource with or without a leading slash, lead
// to the same address.
#pragma once

#include <string>
#include <string_view>

namespace zarvo::service {

// The base URL trimmed, given "http://" when it names no scheme and
// stripped of one trailing "/" (not one of a bare "scheme://"); the resource without its leading
// "/"s; joined by one "/" unless the base already ends with one or the resource is a query ("?") or
// fragment ("#"). An empty resource gives the base.
std::string JoinURL(std::string_view base_url, std::string_view resource);

}  // namespace zarvo::service
