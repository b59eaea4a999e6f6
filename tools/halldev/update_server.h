#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace halldev {

// The development update server: serves a hallpack server tree (<platform>/<space>/...) over
// HTTP, and the remote configuration document at "/AppInit.txt" — the tree's own AppInit.txt
// when it has one, otherwise a document that turns the update on and points the shell's
// content locations back at this server. "POST /echo" answers with the posted body, a stand-in
// for the scripts' own back-end services.
class UpdateServer {
 public:
  struct ServerCertificate {
    std::filesystem::path certificate;
    std::filesystem::path key;
  };
  struct Options {
    std::string host = "127.0.0.1";
    std::uint16_t port = 0;  // 0: any free port
    // The "loader" value of the generated configuration (the demo names its game server there).
    std::string loader;
    // Called on a server thread for every request: method, path with query, status.
    std::function<void(const std::string&)> onRequest;
    // Serves HTTPS with this certificate and key (PEM files) instead of plain HTTP.
    std::optional<ServerCertificate> tls;
  };

  // Throws std::runtime_error when the tree is not a folder or the port cannot be bound.
  UpdateServer(std::filesystem::path root, Options options);
  ~UpdateServer();
  UpdateServer(const UpdateServer&) = delete;
  UpdateServer& operator=(const UpdateServer&) = delete;

  std::uint16_t Port() const { return port_; }
  // "http://<host>:<port>" (https with TLS), the base location the shell is given.
  std::string BaseUrl() const;
  // The configuration document served when the tree has no AppInit.txt.
  std::string DefaultConfiguration() const;

 private:
  std::filesystem::path root_;
  Options options_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  std::uint16_t port_ = 0;
};

}  // namespace halldev
