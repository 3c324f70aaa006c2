// http_test_client.h - the web tests include the client by this name; it
// lives in tests/fakes, shared with the integration tests.
#pragma once

#include "tests/fakes/http_test_client.h"
