#pragma once

#include <asio.hpp>

namespace net_test {

// Whether this machine can listen on the IPv6 loopback "::1" (some containers have no IPv6).
inline bool Ipv6LoopbackAvailable() {
  asio::io_context io;
  asio::ip::tcp::acceptor acceptor(io);
  asio::error_code error;
  acceptor.open(asio::ip::tcp::v6(), error);
  if (!error) acceptor.bind({asio::ip::make_address("::1"), 0}, error);
  return !error;
}

}  // namespace net_test
