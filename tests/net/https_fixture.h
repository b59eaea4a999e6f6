#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "tools/halldev/dev_certificates.h"

namespace net_test {

// An HTTP or HTTPS server on a free loopback port, serving on a thread of its own until it goes.
class LoopbackServer {
 public:
  // Plain HTTP.
  LoopbackServer() : server_(std::make_unique<httplib::Server>()) {}
  // TLS with the certificate and key, written into `folder` under `stem`.
  LoopbackServer(const halldev::CertifiedKey& identity, const std::filesystem::path& folder,
                 const std::string& stem) {
    const auto [certificate, key] = identity.Write(folder, stem);
    server_ = std::make_unique<httplib::SSLServer>(certificate.c_str(), key.c_str());
  }
  ~LoopbackServer() {
    {
      std::lock_guard lock(mutex_);
      released_ = true;
    }
    release_.notify_all();
    server_->stop();
    if (thread_.joinable()) thread_.join();
  }

  httplib::Server& routes() { return *server_; }
  // Starts serving the routes set so far.
  void Start() {
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  int port() const { return port_; }
  std::string Url(const std::string& scheme, const std::string& path) const {
    return scheme + "://127.0.0.1:" + std::to_string(port_) + path;
  }
  // Blocks a handler until the server goes away (a server that stalls).
  void Stall() {
    std::unique_lock lock(mutex_);
    release_.wait(lock, [this] { return released_; });
  }

 private:
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  std::condition_variable release_;
  bool released_ = false;
};

}  // namespace net_test
