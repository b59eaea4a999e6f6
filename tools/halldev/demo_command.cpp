#include "tools/halldev/demo_command.h"

#include <mutex>
#include <ostream>
#include <string>

#include "engine/log.h"
#include "tools/halldev/game_server.h"
#include "tools/halldev/reply_script.h"
#include "tools/halldev/update_command.h"
#include "tools/halldev/update_server.h"

namespace halldev {
namespace {

int RunDemo(const Arguments& arguments, std::ostream& out) {
  if (arguments.Positional().size() != 2)
    throw UsageError(
        "needs TREE (the hallpack server tree) and SCRIPT (the game server's reply script)");
  const std::string host = arguments.Option("--host").value_or("127.0.0.1");
  std::mutex outLock;
  auto print = [&](const std::string& line) {
    std::lock_guard lock(outLock);
    out << line << std::endl;
  };
  engine::Log::AddSink(std::make_shared<engine::StderrSink>());
  StopSignals stop;

  GameServer::Options gameOptions;
  gameOptions.host = host;
  gameOptions.onEvent = [&](const ServerEvent& event) {
    print("halldev game: " + Describe(event));
  };
  GameServer game(ReplyScript::LoadFile(arguments.Positional()[1]), gameOptions);

  UpdateServer::Options updateOptions;
  updateOptions.host = host;
  updateOptions.loader = host + ":" + std::to_string(game.Port());
  updateOptions.onRequest = [&](const std::string& line) { print("halldev update: " + line); };
  updateOptions.tls = DevelopmentTlsWhenAsked(arguments, host, print);
  UpdateServer update(arguments.Positional()[0], updateOptions);

  // Scripts read these two lines to find the servers.
  print("update server: " + update.BaseUrl());
  print("game server: " + updateOptions.loader);
  stop.Wait();
  print("halldev demo: stopped");
  return 0;
}

}  // namespace

Subcommand DemoSubcommand() {
  return {
      "demo",
      "TREE SCRIPT [--host H] [--tls DIR]",
      "both servers of the demo: the update server on TREE and the game server on SCRIPT",
      "Starts the game server on SCRIPT and the update server on TREE, both on free ports of H\n"
      "(default 127.0.0.1), and prints \"update server: URL\" and \"game server: HOST:PORT\". The\n"
      "update server's generated configuration names the game server as its \"loader\" value,\n"
      "which the demo lobby connects to. Runs until interrupted.\n" +
          std::string(kTlsOptionHelp),
      {"--host", "--tls"},
      RunDemo,
  };
}

}  // namespace halldev
