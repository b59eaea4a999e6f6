#pragma once

#include <functional>
#include <optional>
#include <string>

#include "tools/halldev/command_line.h"
#include "tools/halldev/update_server.h"

namespace halldev {

// "halldev update DIR [--port N] [--host H] [--tls DIR]": serves a hallpack server tree until
// interrupted, printing one line per request.
Subcommand UpdateSubcommand();

// "--tls DIR" of the commands that run the update server: writes a fresh development authority
// and a certificate for `host` into DIR and prints "development authority: FILE", the file a
// client is given to trust. Nothing without the option.
std::optional<UpdateServer::ServerCertificate> DevelopmentTlsWhenAsked(
    const Arguments& arguments, const std::string& host,
    const std::function<void(const std::string&)>& print);

// The help text of "--tls DIR", shared by the commands that take it.
extern const char* const kTlsOptionHelp;

}  // namespace halldev
