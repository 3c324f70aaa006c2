// registry_listing_order.h - the order in which the machine registry lists a key's values.
//
// Windows and the Linux settings store list values in the order they were
// first written. Wine's registry keeps them sorted by name (without regard
// to case) and lists them that way; tests that check a listing ask here.
#pragma once

#include <string>
#include <vector>

namespace zarvo::fakes {

// `first_written` rearranged into the order the registry lists them.
std::vector<std::string> InRegistryListingOrder(std::vector<std::string> first_written);

}  // namespace zarvo::fakes
