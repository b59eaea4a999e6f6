#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/name_lookup.h"

// Every test executable's entry: tests reach nothing beyond this machine, so a name that would
// need a name server fails at once. Mesa's shader cache stays off: tests write nothing to the
// user's cache, and its writer thread, still running at exit, broke LeakSanitizer's final check
// of render tests on two cores.
int main(int argc, char** argv) {
  engine::RestrictNameLookupsToThisMachine();
  setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
  testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
