#include "net/ipv6_helper.h"

#include <regex>

#include <asio.hpp>

#include "engine/log.h"

namespace net {
namespace {

bool SystemSupportsIpv6() {
  asio::io_context io;
  asio::ip::tcp::socket probe(io);
  asio::error_code error;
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
  asio::io_context io;
  asio::ip::tcp::resolver resolver(io);
  asio::error_code error;
  const auto answers = resolver.resolve(hostName, "", error);
  if (error) {
    engine::Log::Error("GetIPAddress error: " + error.message());
    taken = hostName;
  } else {
    for (const auto& answer : answers) taken = answer.endpoint().address().to_string();
  }
  engine::Log::Info("---connectIP--- " + taken);
  return taken;
}

}  // namespace net
