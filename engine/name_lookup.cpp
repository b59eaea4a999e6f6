/*
 * Refuses host names before they are looked up. One process-wide flag starts off and is never
 * cleared once set; while it is on, RefusedNameLookup returns an error text for a host that is
 * neither a numeric address nor localhost.
 */
#include "engine/name_lookup.h"

#include <arpa/inet.h>

#include <algorithm>
#include <atomic>
#include <cctype>

namespace engine {
namespace {

std::atomic<bool> restricted{false};

bool IsNumericAddress(std::string_view host) {
  // inet_pton takes no brackets, so "[::1]" is tested as "::1".
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  // A string_view need not end in a null character, which inet_pton requires.
  const std::string text(host);
  unsigned char address[16];
  return inet_pton(AF_INET, text.c_str(), address) == 1 ||
         inet_pton(AF_INET6, text.c_str(), address) == 1;
}

bool IsLocalhost(std::string_view host) {
  constexpr std::string_view kLocalhost = "localhost";
  return std::ranges::equal(host, kLocalhost, [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == b;
  });
}

}  // namespace

void RestrictNameLookupsToThisMachine() {
  restricted = true;
}

bool NameLookupsRestricted() {
  return restricted;
}

std::optional<std::string> RefusedNameLookup(std::string_view host) {
  if (!restricted || IsNumericAddress(host) || IsLocalhost(host)) return std::nullopt;
  return "the look-up of \"" + std::string(host) +
         "\" was refused: this process looks up no name but localhost";
}

}  // namespace engine
