// registry_listing_order_posix.cpp - the settings store keeps the order of first writing.
#include "tests/fakes/registry_listing_order.h"

namespace zarvo::fakes {

std::vector<std::string> InRegistryListingOrder(std::vector<std::string> first_written) {
  return first_written;
}

}  // namespace zarvo::fakes
