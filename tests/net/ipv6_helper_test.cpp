/*
 * Checks finding dotted quads in text, two functions that return their argument, and name
 * resolution, which alone depends on the machine and is skipped when localhost yields no address.
 */
#include "net/ipv6_helper.h"

#include <gtest/gtest.h>

#include "engine/log.h"

namespace net {
namespace {

// A quad may stand inside longer text, but not directly after a letter or digit: 1234.1.1.1 is
// refused although it contains 234.1.1.1.
TEST(IPV6HelperTest, RecognisesDottedQuads) {
  struct QuadCase {
    const char* text;
    bool isAddress;
  } cases[] = {
      {"192.168.1.20", true},
      {"server 10.0.0.1:8080", true},
      {"1.2.3", false},
      {"1234.1.1.1", false},
      {"a1.2.3.4", false},
      {"::1", false},
      {"game.example.com", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IPV6Helper::IsIPAdress(c.text), c.isAddress) << c.text;
}

TEST(IPV6HelperTest, PassThroughHelpersReturnTheirArgument) {
  EXPECT_EQ(IPV6Helper::GetIpV6("host"), "host");
  EXPECT_EQ(IPV6Helper::FinalUrl("https://a/b"), "https://a/b");
}

TEST(IPV6HelperTest, ResolvesToTheLastAddress) {
  EXPECT_EQ(IPV6Helper::GetIPV6Adress(""), std::nullopt);
  engine::ScopedLogCapture log;
  // The capture has to exist before this call, which logs the address it chose.
  const auto address = IPV6Helper::GetIPV6Adress("localhost");
  if (!address) GTEST_SKIP() << "this system has no IPv6 support";
  EXPECT_TRUE(*address == "127.0.0.1" || *address == "::1") << *address;
  EXPECT_TRUE(log->Contains(engine::LogLevel::Info, "---connectIP--- " + *address));
}

}  // namespace
}  // namespace net
