/*
 * Runs a real nginx as a child process for the lifetime of an object. The constructor picks a
 * port, writes a configuration into the work folder, forks and executes nginx, then polls the port
 * until a connection succeeds, so a constructed object is ready for requests. Startup failure is
 * reported with the error log's text. The destructor asks nginx to quit and waits for it.
 */
#include "tests/support/nginx_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"

namespace testing_support {
namespace {

// The zeroed address asks for port 0, which makes the kernel choose a free one; getsockname reads
// the choice back. The socket is closed so that nginx can bind the same port.
int FreeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
    throw std::runtime_error("no free loopback port");
  ::close(fd);
  return ntohs(address.sin_port);
}

// A bare connection, closed without sending a request, shows that nginx is listening.
bool Accepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

// The output of `program -V`: which modules this build has.
std::string BuildOptions(const std::filesystem::path& program) {
  // nginx prints this on stderr, hence the redirection.
  const std::string command = program.string() + " -V 2>&1";
  std::string output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    ::pclose(pipe);
  }
  // Empty when the program could not be run; the caller then treats every module as built in.
  return output;
}

std::string Configuration(const std::filesystem::path& program, const std::filesystem::path& root,
                          const std::filesystem::path& work, int port) {
  const std::string w = work.string();
  std::ostringstream conf;
  conf << "worker_processes 1;\n"
       << "error_log " << w << "/error.log;\n"
       << "pid " << w << "/nginx.pid;\n";
  // A master run as root would hand the workers to "nobody"; keep them as the current user.
  if (::geteuid() == 0)
    if (const passwd* user = ::getpwuid(::geteuid())) conf << "user " << user->pw_name << ";\n";
  conf << "events { worker_connections 64; }\n"
       << "http {\n"
       << "  access_log " << w << "/access.log;\n"
       << "  default_type application/octet-stream;\n"
       << "  client_body_temp_path " << w << "/client_body;\n";
  // Every temporary folder of a module that is built in, or nginx tries the system's.
  const std::string options = BuildOptions(program);
  // A directive of an absent module would make nginx reject the configuration. With
  // "--without-http_uwsgi_module" in the options, uwsgi_temp_path is left out.
  for (const char* module : {"proxy", "fastcgi", "uwsgi", "scgi"})
    if (options.find(std::string("--without-http_") + module + "_module") == std::string::npos)
      conf << "  " << module << "_temp_path " << w << "/" << module << ";\n";
  conf << "  server {\n"
       << "    listen 127.0.0.1:" << port << ";\n"
       << "    root " << root.string() << ";\n"
       << "  }\n"
       << "}\n";
  return conf.str();
}

}  // namespace

std::optional<std::filesystem::path> NginxServer::Find() {
  std::vector<std::filesystem::path> folders;
  if (const char* path = std::getenv("PATH")) {
    std::stringstream parts(path);
    for (std::string part; std::getline(parts, part, ':');) folders.emplace_back(part);
  }
  // The sbin folders are often not on an ordinary user's PATH. They come last, so a match on PATH
  // wins.
  folders.emplace_back("/usr/sbin");
  folders.emplace_back("/usr/local/sbin");
  for (const auto& folder : folders) {
    const auto candidate = folder / "nginx";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

NginxServer::NginxServer(const std::filesystem::path& program, const std::filesystem::path& root,
                         const std::filesystem::path& work)
    : work_(work), port_(FreeLoopbackPort()) {
  std::filesystem::create_directories(work_);
  const auto conf = work_ / "nginx.conf";
  // The temporary stream closes at the end of this statement, so the file is complete before nginx
  // reads it.
  std::ofstream(conf) << Configuration(program, root, work_, port_);
  // Also given with -e, so that messages from before the configuration is read land in the file
  // quoted on failure.
  const std::string error_log = (work_ / "error.log").string();
  // "daemon off" keeps the master process as our direct child; otherwise pid_ would name a process
  // that exits at once.
  std::vector<std::string> args = {program.string(), "-e", error_log,    "-p", work_.string(), "-c",
                                   conf.string(),    "-g", "daemon off;"};
  // The pointers lead into the strings of `args`, which must stay unchanged until the exec.
  // Building them before the fork spares the child any allocation.
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // nginx dies with the test, even when the test process itself is killed.
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("cannot start " + program.string());
  // The death signal is tied to the thread that forks, so construct the server on a thread that
  // outlives it. If the exec fails, _exit leaves without running the test's exit handlers, and the
  // parent sees the child end.
  if (pid_ == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!Accepts(port_)) {
    int status = 0;
    // Noticing an early exit, such as after a configuration error, saves waiting out the ten
    // seconds.
    const bool exited = ::waitpid(pid_, &status, WNOHANG) == pid_;
    if (exited || std::chrono::steady_clock::now() > deadline) {
      // No destructor runs for an object whose constructor throws, so the child must be killed and
      // reaped here.
      if (!exited) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
      }
      pid_ = -1;
      throw std::runtime_error("nginx did not come up: " + ReadFile(error_log));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

NginxServer::~NginxServer() {
  // kill with -1 would signal every process this user may signal.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGQUIT);
  // SIGQUIT lets nginx finish open requests. Waiting means the master has gone before the caller
  // removes the work folder.
  int status = 0;
  ::waitpid(pid_, &status, 0);
}

std::string NginxServer::AccessLog() const {
  return ReadFile(work_ / "access.log");
}

}  // namespace testing_support
