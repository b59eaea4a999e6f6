#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
struct Response;
}  // namespace httplib

namespace testing_support {

// An HTTP server on loopback serving a folder the way the update server does, with switches for
// the faults a phone meets on the way. Paths are URL paths without the query ("/Android/a.bin").
class ContentServer {
 public:
  enum class Fault {
    None,
    NotFound,     // 404
    ServerError,  // 500
    SlowBody,     // the body in small pieces with a pause between them (SetSlowPace)
    CutMidFile,   // the full length announced, half the body sent, then the connection closed
    WrongLength,  // a complete, consistent answer one byte shorter than the file
    EndlessBody,  // the file's bytes repeated with no length announced, up to 256 MiB; a client
                  // that stops early has been sent little more than the socket buffers hold
  };

  // Each connection serves one request, unless `requests_per_connection` allows more (a
  // benchmark of connection reuse): then an idle connection closes after a second.
  explicit ContentServer(std::filesystem::path root, int requests_per_connection = 1);
  ~ContentServer();
  ContentServer(const ContentServer&) = delete;
  ContentServer& operator=(const ContentServer&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:<port>"
  std::string base_url() const;

  // The next `times` requests for `path` (every one when times < 0) meet the fault.
  void SetFault(const std::string& path, Fault fault, int times = -1);
  void ClearFaults();
  void SetSlowPace(std::size_t chunk_bytes, std::chrono::milliseconds pause);
  using BodyObserver =
      std::function<void(const std::string& path, std::size_t sent, std::size_t total)>;
  // Takes the observer away when it ends, once no call to it is running, so an observer may
  // capture a test's locals: keep the scope in a variable declared after them.
  class [[nodiscard]] ObserverScope {
   public:
    explicit ObserverScope(ContentServer& server) : server_(server) {}
    ~ObserverScope();
    ObserverScope(const ObserverScope&) = delete;
    ObserverScope& operator=(const ObserverScope&) = delete;

   private:
    ContentServer& server_;
  };
  // Called on a server thread after each piece of a body has been sent.
  ObserverScope SetBodyObserver(BodyObserver observer);

  // Requests received for the path, and bodies of it sent in full.
  int RequestCount(const std::string& path) const;
  int CompletedCount(const std::string& path) const;
  // Every request's path and query, in the order received.
  std::vector<std::string> Requests() const;

 private:
  struct FaultRule {
    Fault fault = Fault::None;
    int times = -1;
  };
  Fault TakeFault(const std::string& path);
  void Completed(const std::string& path);
  // Waits between two pieces of a slow body; false when the server stops meanwhile, which ends
  // the body instead of holding the server's stop for the rest of the pause.
  bool Pause(std::chrono::milliseconds pause);
  void NotifyObserver(const std::string& path, std::size_t sent, std::size_t total);
  void ServeEndlessly(httplib::Response& response, const std::filesystem::path& file,
                      const std::string& path);

  std::filesystem::path root_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;

  mutable std::mutex mutex_;
  std::condition_variable stopped_;
  bool stopping_ = false;
  std::map<std::string, FaultRule> faults_;
  std::map<std::string, int> requests_;
  std::map<std::string, int> completed_;
  std::vector<std::string> request_log_;
  std::size_t slow_chunk_ = 1024;
  std::chrono::milliseconds slow_pause_{50};
  std::mutex observer_mutex_;  // held while the observer runs
  BodyObserver observer_;
};

}  // namespace testing_support
