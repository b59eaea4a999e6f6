#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "net/net_delegate.h"

namespace net {

// Where a connection goes: the address text to give the connection, and its family.
struct ConnectTarget {
  std::string address;
  AddressFamily family = AddressFamily::InterNetwork;
};

// Turns the address a script gives into a connect target. A numeric IPv4 or IPv6 address decides
// its own family. A host name is resolved on a thread of its own while the caller waits at most
// `limit`; the first address of the answer is taken. Without an answer in time, or after a
// resolution error (logged), the text is kept with IPv4, and the connection then refuses it.
class HostResolver {
 public:
  // The numeric address texts a host name resolves to, in answer order; throws for a failed
  // resolution, with the reason as the message.
  using Lookup = std::function<std::vector<std::string>(const std::string& host)>;
  static constexpr std::chrono::milliseconds kLimit{1000};

  explicit HostResolver(Lookup lookup = SystemLookup, std::chrono::milliseconds limit = kLimit);

  ConnectTarget Resolve(const std::string& ip) const;

  // The family of a numeric address text; none for anything else.
  static std::optional<AddressFamily> NumericFamily(const std::string& text);
  // The system's resolver; blocks. Throws NetError, also for a name the process does not look
  // up (engine::RefusedNameLookup).
  static std::vector<std::string> SystemLookup(const std::string& host);

 private:
  Lookup lookup_;
  std::chrono::milliseconds limit_;
};

}  // namespace net
