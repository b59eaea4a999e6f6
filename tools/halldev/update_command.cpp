/*
 * Runs the update server in the foreground: builds its options from the command line, starts it,
 * waits for a stop signal and shuts it down on return. Request lines arrive on the server's
 * threads while this thread prints its own messages, so both write under one mutex.
 */
#include "tools/halldev/update_command.h"

#include <mutex>
#include <ostream>

#include "tools/halldev/update_server.h"

namespace halldev {
namespace {

int RunUpdate(const Arguments& arguments, std::ostream& out) {
  if (arguments.Positional().size() != 1)
    throw UsageError("needs exactly one DIR, the server tree that hallpack --server wrote");
  UpdateServer::Options options;
  options.host = arguments.Option("--host").value_or(options.host);
  if (auto port = arguments.Option("--port")) options.port = ParsePort(*port);
  // Declared before the server so that it outlives it: the request callback holds references to
  // this mutex and to the stream.
  std::mutex outLock;
  options.onRequest = [&](const std::string& line) {
    std::lock_guard lock(outLock);
    out << "halldev update: " << line << std::endl;
  };
  StopSignals stop;
  UpdateServer server(arguments.Positional()[0], options);
  {
    // The server already answers requests once constructed, so a request line may compete with
    // this one.
    std::lock_guard lock(outLock);
    out << "halldev update: serving " << arguments.Positional()[0] << " at " << server.BaseUrl()
        << std::endl;
  }
  stop.Wait();
  // Declared last, so released first on return; held longer, it could block a request callback
  // while the server's destructor joins its thread.
  std::lock_guard lock(outLock);
  out << "halldev update: stopped" << std::endl;
  return 0;
}

}  // namespace

Subcommand UpdateSubcommand() {
  return {
      "update",
      "DIR [--port N] [--host H]",
      "the update server: serves a hallpack server tree and the remote configuration",
      "Serves DIR (the tree `hallpack --server DIR` wrote: <platform>/<space>/...) over HTTP on H\n"
      "(default 127.0.0.1) port N (default 0: any free port, printed at start). /AppInit.txt is\n"
      "DIR/AppInit.txt when it exists, otherwise a configuration that turns the update on and\n"
      "names this server as webUrl. Only what lies inside DIR is served: a path that climbs out\n"
      "or a link that leads out of DIR is answered with 404. Runs until interrupted; prints one\n"
      "line per request.\n",
      {"--port", "--host"},
      RunUpdate,
  };
}

}  // namespace halldev
