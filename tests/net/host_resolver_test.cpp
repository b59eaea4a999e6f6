/*
 * Checks how a host text becomes the address and family to connect to. Most tests hand the
 * resolver a lookup function of their own, which answers, throws or blocks, so the outcome does
 * not depend on the machine's name service. When a lookup gives nothing usable, the resolver
 * returns the name itself with the IPv4 family instead of failing. The last two tests use the
 * system's lookup.
 */
#include "net/host_resolver.h"

#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/log.h"
#include "net/net_error.h"

namespace net {
namespace {

using namespace std::chrono_literals;
using Addresses = std::vector<std::string>;

// The list is captured by value, so the lookup can still use it after this function has returned.
HostResolver Answering(Addresses addresses) {
  return HostResolver([addresses](const std::string&) { return addresses; });
}

TEST(HostResolverTest, NumericAddressesKeepTheirTextAndGiveTheirFamily) {
  // A lookup that throws makes any call to it show: no address or family could come from it, and
  // the IPv6 cases could not get theirs.
  const HostResolver resolver([](const std::string& host) -> Addresses {
    throw std::logic_error("numeric addresses are never looked up: " + host);
  });
  for (const auto& [text, family] : {std::pair{"127.0.0.1", AddressFamily::InterNetwork},
                                     std::pair{"::1", AddressFamily::InterNetworkV6},
                                     std::pair{"2001:db8::8", AddressFamily::InterNetworkV6}}) {
    const ConnectTarget target = resolver.Resolve(text);
    EXPECT_EQ(target.address, text);
    EXPECT_EQ(target.family, family) << text;
  }
}

TEST(HostResolverTest, AHostNameTakesTheFirstAnswerAndItsFamily) {
  struct AnswerCase {
    Addresses answer;
    // The first answer wins whichever family it has, with no preference for IPv4 or IPv6. An empty
    // answer leaves the name in place.
    ConnectTarget expected;
  } cases[] = {
      {{"::1", "127.0.0.1"}, {"::1", AddressFamily::InterNetworkV6}},
      {{"10.0.0.2", "::1"}, {"10.0.0.2", AddressFamily::InterNetwork}},
      {{}, {"game.example", AddressFamily::InterNetwork}},
  };
  for (const auto& c : cases) {
    const ConnectTarget target = Answering(c.answer).Resolve("game.example");
    EXPECT_EQ(target.address, c.expected.address);
    EXPECT_EQ(target.family, c.expected.family) << c.expected.address;
  }
}

TEST(HostResolverTest, AResolutionErrorIsLoggedAndKeepsTheName) {
  // The capture must exist before Resolve runs, since the error reaches the caller only through
  // the log.
  engine::ScopedLogCapture log;
  const HostResolver resolver(
      [](const std::string&) -> Addresses { throw std::runtime_error("Host not found"); });
  const ConnectTarget target = resolver.Resolve("game.example");
  EXPECT_EQ(target.address, "game.example");
  EXPECT_EQ(target.family, AddressFamily::InterNetwork);
  EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "GetIPAddress error: Host not found"));
}

TEST(HostResolverTest, AnAnswerAfterTheLimitIsNotWaitedFor) {
  // The lookup blocks until the promise is set, which happens only after Resolve has returned. A
  // resolver that waited for its lookup would therefore hang here. The lambda holds its own copy
  // of the shared future, so a late lookup thread does not depend on this test's locals.
  auto release = std::make_shared<std::promise<void>>();
  auto released = release->get_future().share();
  const HostResolver resolver(
      [released](const std::string&) -> Addresses {
        released.wait();
        return {"10.0.0.9"};
      },
      10ms);
  const ConnectTarget target = resolver.Resolve("slow.example");
  release->set_value();  // the lookup thread finishes into its own answer
  EXPECT_EQ(target.address, "slow.example");
  EXPECT_EQ(target.family, AddressFamily::InterNetwork);
}

TEST(HostResolverTest, TheSystemLookupAsksNoNameServerInTests) {
  try {
    // Called directly because Resolve would turn the exception into a log entry and return the
    // name.
    HostResolver::SystemLookup("no-such-host.invalid");
    ADD_FAILURE() << "resolved";
  } catch (const NetError& error) {
    EXPECT_THAT(error.what(), testing::HasSubstr("\"no-such-host.invalid\" was refused"));
  }
}

TEST(HostResolverTest, TheSystemResolvesLocalhostToALoopbackAddress) {
  const ConnectTarget target = HostResolver().Resolve("localhost");
  // Systems differ in which loopback address they list first, so either is accepted and the family
  // must agree with it.
  EXPECT_TRUE(target.address == "127.0.0.1" || target.address == "::1") << target.address;
  EXPECT_EQ(target.family,
            target.address == "::1" ? AddressFamily::InterNetworkV6 : AddressFamily::InterNetwork);
}

}  // namespace
}  // namespace net
