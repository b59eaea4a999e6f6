#pragma once

#include <csignal>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace halldev {

// Wrong use of the command line; the message is one line that names what is wrong.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The arguments of one subcommand: "--name value" options from a fixed set, "--help" (or "-h"),
// and positional arguments. An empty value or argument is wrong use, never a default.
class Arguments {
 public:
  Arguments(const std::vector<std::string>& args, const std::set<std::string>& options);
  std::optional<std::string> Option(const std::string& name) const;
  const std::vector<std::string>& Positional() const { return positional_; }
  bool HelpAsked() const { return help_; }

 private:
  std::vector<std::pair<std::string, std::string>> options_;
  std::vector<std::string> positional_;
  bool help_ = false;
};

struct Subcommand {
  std::string name;
  std::string usage;    // the arguments after the name, e.g. "SCRIPT [--port N]"
  std::string summary;  // one line for the overview
  std::string details;  // shown by "halldev NAME --help"
  std::set<std::string> options;
  // Returns the exit code; throws UsageError for wrong arguments, anything else for failures.
  std::function<int(const Arguments&, std::ostream& out)> run;
};

// A port number from 0 to 65535; throws UsageError naming the option otherwise.
std::uint16_t ParsePort(const std::string& text);

// Blocks SIGINT and SIGTERM in this thread and every thread started after it, so that Wait()
// can take them: construct it before starting any server.
class StopSignals {
 public:
  StopSignals();
  // Returns once an interrupt or termination request arrives.
  void Wait();

 private:
  sigset_t signals_;
};

// Runs the subcommand named by args[0]. Exit codes: what the subcommand returns, 0 for help,
// 2 for wrong use (with one line on err), 1 when the subcommand fails.
int RunSubcommands(const std::string& program, const std::vector<Subcommand>& subcommands,
                   const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace halldev
