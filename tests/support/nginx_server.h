#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace testing_support {

// nginx serving a folder on a free loopback port, started as the current user with its
// configuration, pid, logs and temporary folders in `work`. Stopped when destroyed.
class NginxServer {
 public:
  // The nginx program, from PATH or /usr/sbin; nullopt where there is none.
  static std::optional<std::filesystem::path> Find();

  // Throws std::runtime_error (with nginx's error log) when it does not come up.
  NginxServer(const std::filesystem::path& program, const std::filesystem::path& root,
              const std::filesystem::path& work);
  ~NginxServer();
  NginxServer(const NginxServer&) = delete;
  NginxServer& operator=(const NginxServer&) = delete;

  int port() const { return port_; }
  std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // The access log's lines so far.
  std::string AccessLog() const;

 private:
  std::filesystem::path work_;
  int port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace testing_support
