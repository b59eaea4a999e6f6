/*
 * Parses a subcommand's arguments, runs it and turns the outcome into an exit code. RunSubcommands
 * finds the subcommand by the first argument, builds Arguments from the rest against that
 * subcommand's option set, and calls its function. Wrong use travels as UsageError from the
 * parser, ParsePort or the subcommand itself to one handler. StopSignals stands apart, for
 * commands that run until interrupted.
 */
#include "tools/halldev/command_line.h"

#include <pthread.h>

#include <charconv>

#include <algorithm>
#include <ostream>

namespace halldev {

Arguments::Arguments(const std::vector<std::string>& args, const std::set<std::string>& options) {
  // With "--port" allowed, {"a.lua", "--port", "80"} gives the positional "a.lua" and the option
  // pair ("--port", "80"). A lone "-" counts as positional.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      // Parsing goes on after this, so an unknown option is still an error beside "--help".
      help_ = true;
    } else if (arg.rfind("-", 0) == 0 && arg.size() > 1) {
      if (!options.contains(arg)) throw UsageError("unknown option '" + arg + "'");
      if (i + 1 == args.size()) throw UsageError("option '" + arg + "' needs a value");
      if (args[i + 1].empty()) throw UsageError("option '" + arg + "' has an empty value");
      // The value is consumed whatever it looks like: "--port --help" stores "--help" as the value
      // and does not ask for help.
      options_.emplace_back(arg, args[++i]);
    } else if (arg.empty()) {
      throw UsageError("an argument is empty");
    } else {
      positional_.push_back(arg);
    }
  }
}

std::optional<std::string> Arguments::Option(const std::string& name) const {
  // The last one given wins, as with most tools.
  auto it = std::find_if(options_.rbegin(), options_.rend(),
                         [&](const auto& option) { return option.first == name; });
  if (it == options_.rend()) return std::nullopt;
  return it->second;
}

namespace {

void Overview(const std::string& program, const std::vector<Subcommand>& subcommands,
              std::ostream& out) {
  out << "usage: " << program << " SUBCOMMAND [ARGUMENTS]\n\nsubcommands:\n";
  for (const auto& subcommand : subcommands)
    out << "  " << subcommand.name << " " << subcommand.usage << "\n      " << subcommand.summary
        << "\n";
  out << "\n" << program << " SUBCOMMAND --help tells more.\n";
}

}  // namespace

std::uint16_t ParsePort(const std::string& text) {
  int port = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  // from_chars stops at the first character that is not part of a number, so the end check is what
  // rejects "80x". Empty text gives an error code, and "70000" parses but is out of range.
  if (error != std::errc() || end != text.data() + text.size() || port < 0 || port > 65535)
    throw UsageError("--port needs a number from 0 to 65535, not '" + text + "'");
  return static_cast<std::uint16_t>(port);
}

StopSignals::StopSignals() {
  sigemptyset(&signals_);
  sigaddset(&signals_, SIGINT);
  sigaddset(&signals_, SIGTERM);
  // A blocked signal stays pending instead of ending the process, so one that arrives before Wait
  // is still taken there.
  pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
}

void StopSignals::Wait() {
  int signal = 0;
  sigwait(&signals_, &signal);
}

int RunSubcommands(const std::string& program, const std::vector<Subcommand>& subcommands,
                   const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    err << program << ": no subcommand given (try '" << program << " --help')\n";
    return 2;
  }
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    Overview(program, subcommands, out);
    return 0;
  }
  const auto subcommand =
      std::find_if(subcommands.begin(), subcommands.end(),
                   [&](const Subcommand& candidate) { return candidate.name == args[0]; });
  if (subcommand == subcommands.end()) {
    err << program << ": unknown subcommand '" << args[0] << "' (try '" << program << " --help')\n";
    return 2;
  }
  const std::string name = program + " " + subcommand->name;
  try {
    // Built inside the try block so that parsing errors also end as exit code 2.
    const Arguments arguments({args.begin() + 1, args.end()}, subcommand->options);
    if (arguments.HelpAsked()) {
      out << "usage: " << name << " " << subcommand->usage << "\n\n" << subcommand->details;
      return 0;
    }
    return subcommand->run(arguments, out);
  } catch (const UsageError& error) {
    // UsageError is itself a std::exception, so its handler has to come first or wrong use would
    // return 1.
    err << name << ": " << error.what() << " (try '" << name << " --help')\n";
    return 2;
  } catch (const std::exception& error) {
    err << name << ": " << error.what() << "\n";
    return 1;
  }
}

}  // namespace halldev
