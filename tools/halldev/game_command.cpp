/*
 * Runs the game server from the command line. Options, profile and reply script are read first, so
 * a mistake in them ends the command before a port is opened. Events then arrive on the server's
 * own thread while this one waits for a stop signal, and one lock keeps their output lines whole.
 */
#include "tools/halldev/game_command.h"

#include <mutex>
#include <ostream>

#include "engine/log.h"
#include "net/protocol_profile.h"
#include "tools/halldev/game_server.h"
#include "tools/halldev/reply_script.h"

namespace halldev {
namespace {

int RunGame(const Arguments& arguments, std::ostream& out) {
  if (arguments.Positional().size() != 1)
    throw UsageError("needs exactly one SCRIPT, the reply script file");
  const std::string scriptPath = arguments.Positional()[0];
  GameServer::Options options;
  options.host = arguments.Option("--host").value_or(options.host);
  if (auto port = arguments.Option("--port")) options.port = ParsePort(*port);
  // Without this option the profile stays null and the server falls back to
  // ProtocolProfile::Active().
  if (auto profile = arguments.Option("--profile"))
    options.profile =
        std::make_shared<const net::ProtocolProfile>(net::ProtocolProfile::LoadFile(*profile));
  ReplyScript script = ReplyScript::LoadFile(scriptPath);

  std::mutex outLock;
  options.onEvent = [&](const ServerEvent& event) {
    std::lock_guard lock(outLock);
    out << Describe(event) << std::endl;
  };
  engine::Log::AddSink(std::make_shared<engine::StderrSink>());
  StopSignals stop;

  GameServer server(std::move(script), options);
  {
    // Released at the end of the block; held during Wait, it would block the event lines.
    std::lock_guard lock(outLock);
    out << "halldev game: serving " << scriptPath << " on " << options.host << " port "
        << server.Port() << std::endl;
  }
  stop.Wait();
  // Declared after server, so released before the server's destructor joins its thread; otherwise
  // an event waiting for outLock would keep that join from ending.
  std::lock_guard lock(outLock);
  out << "halldev game: stopped" << std::endl;
  return 0;
}

}  // namespace

Subcommand GameSubcommand() {
  return {
      "game",
      "SCRIPT [--port N] [--host H] [--profile PATH]",
      "the game server: speaks the hall's binary protocol and replies from SCRIPT",
      "Listens on H (default 127.0.0.1; ::1 for IPv6) port N (default 0: any free port, printed\n"
      "at start), answers heartbeats and replies to each client's commands as the reply script\n"
      "says, with the faults it asks for. PATH names a protocol profile file (default: the file\n"
      "named by HALLSHELL_PROTOCOL_PROFILE, else the built-in profile). The script format is in\n"
      "docs/protocol.md. Runs until interrupted; prints one line per event.\n",
      {"--port", "--host", "--profile"},
      RunGame,
  };
}

}  // namespace halldev
