#pragma once

#include <string>
#include <vector>

#include "engine/scoped_values.h"

namespace platform {

// The system's URL opener. On the desktop it is a command (xdg-open by default) run with the
// URL as its one further argument, never through a shell; the call waits for the command.
class UrlOpener {
 public:
  // The command and its leading arguments. Tests point it at a command of their own.
  static inline std::vector<std::string> Command = {"xdg-open"};

  // Opens the URL; a command that cannot start or fails is logged.
  static void Open(const std::string& url);
};

// The opener command, given back when the object goes (see ScopedValues).
using ScopedUrlOpener = engine::ScopedValues<&UrlOpener::Command>;

}  // namespace platform
