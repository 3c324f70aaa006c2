// registry_listing_order_win.cpp - Windows keeps the order of first writing; Wine sorts.
#include <algorithm>

#include "common/text/text.h"
#include "tests/fakes/registry_listing_order.h"
#include "tests/fakes/win32/wine.h"

namespace zarvo::fakes {

std::vector<std::string> InRegistryListingOrder(std::vector<std::string> first_written) {
  if (RunningUnderWine())
    std::stable_sort(first_written.begin(), first_written.end(),
                     [](const std::string& a, const std::string& b) {
                       return text::AsciiUpper(a) < text::AsciiUpper(b);
                     });
  return first_written;
}

}  // namespace zarvo::fakes
