/*
 * Checks text for a dotted address and resolves host names through HostResolver, after probing
 * whether the system can open an IPv6 socket.
 */
#include "net/ipv6_helper.h"

#include <regex>
#include <vector>

#include <asio.hpp>

#include "engine/log.h"
#include "net/host_resolver.h"
#include "net/net_error.h"

namespace net {
namespace {

bool SystemSupportsIpv6() {
  asio::io_context io;
  asio::ip::tcp::socket probe(io);
  asio::error_code error;
  // Opening sends nothing, and the probe closes when it goes out of scope.
  probe.open(asio::ip::tcp::v6(), error);
  return !error;
}

}  // namespace

bool IPV6Helper::IsIPAdress(const std::string& str) {
  static const std::regex pattern(R"(\b\d{1,3}\.\d{1,3}\.\d{1,3}\.\d{1,3}\b)");
  return std::regex_search(str, pattern);
}

std::optional<std::string> IPV6Helper::GetIPV6Adress(const std::string& hostName) {
  if (hostName.empty() || !SystemSupportsIpv6()) return std::nullopt;
  std::string taken;
  try {
    const std::vector<std::string> addresses = HostResolver::SystemLookup(hostName);
    if (!addresses.empty()) taken = addresses.back();
  } catch (const NetError& error) {
    engine::Log::Error(std::string("GetIPAddress error: ") + error.what());
    taken = hostName;
  }
  engine::Log::Info("---connectIP--- " + taken);
  return taken;
}

}  // namespace net
