// private_network_main.cpp - test main for tests that listen on the
// service's fixed ports: each run gets a network namespace of its own.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/fakes/private_network.h"

int main(int argc, char** argv) {
  std::string why;
  if (!zarvo::fakes::EnterPrivateNetworkNamespace(&why))
    std::fprintf(stderr, "note: no private network namespace (%s); using the machine's\n",
                 why.c_str());
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
