#include "tools/halldev/update_server.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <thread>

namespace halldev {
namespace {

// Whether what the request path names, with every link followed, is inside the tree (or does
// not exist, which the mount answers with 404 itself).
bool LiesInside(const std::filesystem::path& tree, const std::string& requestPath) {
  std::error_code ec;
  const auto relative = std::filesystem::path(requestPath).relative_path();
  const auto target = std::filesystem::canonical(tree / relative, ec);
  if (ec) return true;
  const auto [treeEnd, targetAt] =
      std::mismatch(tree.begin(), tree.end(), target.begin(), target.end());
  return treeEnd == tree.end();
}

std::unique_ptr<httplib::Server> MakeServer(
    const std::optional<UpdateServer::ServerCertificate>& tls) {
  if (!tls) return std::make_unique<httplib::Server>();
  auto server = std::make_unique<httplib::SSLServer>(tls->certificate.c_str(), tls->key.c_str());
  if (!server->is_valid())
    throw std::runtime_error("cannot serve TLS with the certificate " + tls->certificate.string() +
                             " and the key " + tls->key.string());
  return server;
}

}  // namespace

UpdateServer::UpdateServer(std::filesystem::path root, Options options)
    : root_(std::move(root)), options_(std::move(options)), server_(MakeServer(options_.tls)) {
  std::error_code ec;
  if (!std::filesystem::is_directory(root_, ec))
    throw std::runtime_error("the update tree " + root_.string() + " is not a folder");
  // The mount refuses paths that climb out of the tree; a link inside the tree that leads out
  // of it is refused here, before the mount would follow it.
  const std::filesystem::path tree = std::filesystem::canonical(root_, ec);
  server_->set_pre_routing_handler(
      [tree](const httplib::Request& request, httplib::Response& response) {
        if (LiesInside(tree, request.path)) return httplib::Server::HandlerResponse::Unhandled;
        response.status = 404;
        return httplib::Server::HandlerResponse::Handled;
      });
  // A client's idle kept-alive connection holds the server's stop until it times out: one
  // second is long enough to reuse the connection for the next file of an update.
  server_->set_keep_alive_timeout(1);
  if (!server_->set_mount_point("/", root_.string()))
    throw std::runtime_error("cannot serve " + root_.string());
  server_->Get("/AppInit.txt", [this](const httplib::Request&, httplib::Response& response) {
    response.set_content(DefaultConfiguration(), "text/plain");
  });
  server_->Post("/echo", [](const httplib::Request& request, httplib::Response& response) {
    response.set_content(request.body, "text/plain; charset=utf-8");
  });
  server_->set_logger([this](const httplib::Request& request, const httplib::Response& response) {
    if (!options_.onRequest) return;
    std::string target = request.path;
    if (!request.params.empty()) {
      char separator = '?';
      for (auto& [key, value] : request.params) {
        target += separator + key + "=" + value;
        separator = '&';
      }
    }
    options_.onRequest(request.method + " " + target + " " + std::to_string(response.status));
  });
  const int port = options_.port == 0
                       ? server_->bind_to_any_port(options_.host)
                       : (server_->bind_to_port(options_.host, options_.port) ? options_.port : -1);
  if (port <= 0)
    throw std::runtime_error("cannot listen on " + options_.host + " port " +
                             std::to_string(options_.port));
  port_ = static_cast<std::uint16_t>(port);
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // A stop before the server runs is lost and the thread would listen for ever: the server is
  // only handed out running.
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

UpdateServer::~UpdateServer() {
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

std::string UpdateServer::BaseUrl() const {
  const bool ipv6 = options_.host.find(':') != std::string::npos;
  return std::string(options_.tls ? "https" : "http") + "://" +
         (ipv6 ? "[" + options_.host + "]" : options_.host) + ":" + std::to_string(port_);
}

std::string UpdateServer::DefaultConfiguration() const {
  nlohmann::json document{{"openUpdateAndroid", "1"}, {"webUrl", BaseUrl()}, {"mode", "Debug"}};
  if (!options_.loader.empty()) document["loader"] = options_.loader;
  return document.dump();
}

}  // namespace halldev
