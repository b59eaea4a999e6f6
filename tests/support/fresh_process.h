#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace testing_support {

// Runs `checks` in a fresh run of this test executable that runs only the current test: a death
// test of the thread-safe style, which starts the executable again instead of copying this
// process. For what a process can do only once (start a Java virtual machine) or only before
// its first thread exists. The child reports the checks' failures; the test fails when any did.
inline void ExpectInAFreshProcess(const std::function<void()>& checks) {
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        checks();
        std::exit(testing::Test::HasFailure() ? 1 : 0);
      },
      testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace testing_support
