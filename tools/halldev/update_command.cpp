#include "tools/halldev/update_command.h"

#include <mutex>
#include <ostream>
#include <string>

#include "tools/halldev/dev_certificates.h"

namespace halldev {
namespace {

int RunUpdate(const Arguments& arguments, std::ostream& out) {
  if (arguments.Positional().size() != 1)
    throw UsageError("needs exactly one DIR, the server tree that hallpack --server wrote");
  UpdateServer::Options options;
  options.host = arguments.Option("--host").value_or(options.host);
  if (auto port = arguments.Option("--port")) options.port = ParsePort(*port);
  std::mutex outLock;
  auto print = [&](const std::string& line) {
    std::lock_guard lock(outLock);
    out << line << std::endl;
  };
  options.onRequest = [&](const std::string& line) { print("halldev update: " + line); };
  options.tls = DevelopmentTlsWhenAsked(arguments, options.host, print);
  StopSignals stop;
  UpdateServer server(arguments.Positional()[0], options);
  print("halldev update: serving " + arguments.Positional()[0] + " at " + server.BaseUrl());
  stop.Wait();
  print("halldev update: stopped");
  return 0;
}

}  // namespace

const char* const kTlsOptionHelp =
    "With --tls DIR it serves HTTPS instead: a fresh development authority and a certificate for\n"
    "H, 127.0.0.1, ::1 and localhost are written into DIR, and the line \"development authority:\n"
    "DIR/halldev-ca.pem\" names the file to trust (hallshell --ca-certificates FILE).\n";

std::optional<UpdateServer::ServerCertificate> DevelopmentTlsWhenAsked(
    const Arguments& arguments, const std::string& host,
    const std::function<void(const std::string&)>& print) {
  const auto folder = arguments.Option("--tls");
  if (!folder) return std::nullopt;
  const DevelopmentTls tls = WriteDevelopmentTls(*folder, host);
  print("development authority: " + tls.authority.string());
  return UpdateServer::ServerCertificate{tls.certificate, tls.key};
}

Subcommand UpdateSubcommand() {
  return {
      "update",
      "DIR [--port N] [--host H] [--tls DIR]",
      "the update server: serves a hallpack server tree and the remote configuration",
      "Serves DIR (the tree `hallpack --server DIR` wrote: <platform>/<space>/...) over HTTP on H\n"
      "(default 127.0.0.1) port N (default 0: any free port, printed at start). /AppInit.txt is\n"
      "DIR/AppInit.txt when it exists, otherwise a configuration that turns the update on and\n"
      "names this server as webUrl. Only what lies inside DIR is served: a path that climbs out\n"
      "or a link that leads out of DIR is answered with 404. Runs until interrupted; prints one\n"
      "line per request. POST /echo answers with the posted body.\n" +
          std::string(kTlsOptionHelp),
      {"--port", "--host", "--tls"},
      RunUpdate,
  };
}

}  // namespace halldev
