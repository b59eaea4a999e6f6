#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace hallpack {

// A wrong command line; the message is one line naming the option at fault.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Options {
  std::filesystem::path source;                  // the space's source folder
  std::string space;                             // default: the source folder's name
  std::string version;                           // the content version of the file list
  std::optional<std::filesystem::path> shipped;  // lay out <shipped>/<space>/
  // Also write the whole shipped tree as an application package: a zip with it under assets/.
  std::optional<std::filesystem::path> package;
  std::optional<std::filesystem::path> server;  // lay out <server>/<platform>/<space>/
  std::vector<std::string> platforms;           // for the server tree; default Android, iOS
  bool check = false;                           // only check the source folder, pack nothing
  bool quiet = false;
  bool help = false;
};

// Parses the arguments that follow the program name; throws UsageError.
Options ParseOptions(std::span<const std::string> args);

// The text --help prints.
std::string UsageText();

}  // namespace hallpack
