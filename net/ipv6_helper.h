#pragma once

#include <optional>
#include <string>

namespace net {

// Address helpers kept for the scripts' hosts; the connection path does not use them.
class IPV6Helper {
 public:
  static std::string GetIpV6(const std::string& hostOrHostName) { return hostOrHostName; }
  static std::string FinalUrl(const std::string& url) { return url; }
  // True when the text contains four dot-separated groups of 1 to 3 digits on word boundaries.
  static bool IsIPAdress(const std::string& str);
  // Nothing without IPv6 support or for an empty name; otherwise the text of the last IPv4 or
  // IPv6 address the name resolves to (empty when there is none), or the name itself when
  // resolution fails. Blocks while resolving.
  static std::optional<std::string> GetIPV6Adress(const std::string& hostName);
};

}  // namespace net
