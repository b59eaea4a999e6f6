#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Tests and benchmarks reach nothing beyond this machine. A process that restricts its name
// look-ups keeps resolving numeric addresses and "localhost" (both answered on this machine);
// every other name is refused at once, before any name server is asked. Thread-safe.
void RestrictNameLookupsToThisMachine();
bool NameLookupsRestricted();

// Empty when `host` may be looked up; otherwise the error text of the refused look-up.
// `host` may be an IPv6 address in brackets, as it stands in a location.
std::optional<std::string> RefusedNameLookup(std::string_view host);

}  // namespace engine
