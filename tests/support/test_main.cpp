#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/name_lookup.h"

// Every test executable's entry: tests reach nothing beyond this machine, so a name that would
// need a name server fails at once.
int main(int argc, char** argv) {
  engine::RestrictNameLookupsToThisMachine();
  testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
