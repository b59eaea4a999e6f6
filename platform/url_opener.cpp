/*
 * Builds an argument list from Command and the URL, spawns it and reaps the child, reporting
 * failures through the log.
 */
#include "platform/url_opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

#include "engine/log.h"

extern char** environ;

namespace platform {

void UrlOpener::Open(const std::string& url) {
  if (Command.empty()) {
    engine::Log::Error("no URL opener is set; " + url + " is not opened");
    return;
  }
  std::vector<std::string> args = Command;
  args.push_back(url);
  // These pointers refer into args, which must stay unchanged until the spawn.
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  const int started = posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ);
  // posix_spawnp returns the error number itself, hence strerror(started) and not errno.
  if (started != 0) {
    engine::Log::Error("the URL opener " + Command.front() + " could not start for " + url + ": " +
                       std::strerror(started));
    return;
  }
  int status = 0;
  // A signal may interrupt the wait, so EINTR starts it again.
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    engine::Log::Warning("the URL opener " + Command.front() + " failed to open " + url);
}

}  // namespace platform
