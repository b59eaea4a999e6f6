#include "tests/support/content_server.h"

#include <httplib.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace testing_support {
namespace {

// Bodies go out in pieces of this size unless SlowBody sets another: 150000 bytes are sent as
// 65536, 65536 and 18928.
constexpr std::size_t kPieceBytes = 64 * 1024;
// Where an "endless" body stops after all, so that a client that never stops cannot fill the
// disk of the machine running the tests.
constexpr std::size_t kEndlessBodyBytes = 256u << 20;

// The file under `root` that a URL path names, or empty when the path could leave the root.
std::filesystem::path FileFor(const std::filesystem::path& root, const std::string& path) {
  // The search covers the whole text, so a harmless name such as "/a..b" is refused too. The empty
  // result ends as a 404 in the handler.
  if (path.empty() || path.front() != '/' || path.find("..") != std::string::npos ||
      path.find('\\') != std::string::npos)
    return {};
  return root / path.substr(1);
}

}  // namespace

ContentServer::ContentServer(std::filesystem::path root, int requests_per_connection)
    : root_(std::move(root)), server_(std::make_unique<httplib::Server>()) {
  server_->Get(R"(/.*)", [this](const httplib::Request& request, httplib::Response& response) {
    const std::string path = request.path;
    {
      std::lock_guard lock(mutex_);
      ++requests_[path];
      std::string query;
      for (const auto& [key, value] : request.params)
        query += (query.empty() ? "?" : "&") + key + "=" + value;
      request_log_.push_back(path + query);
    }
    const std::filesystem::path file = FileFor(root_, path);
    std::error_code ec;
    const Fault fault = TakeFault(path);
    if (file.empty() || !std::filesystem::is_regular_file(file, ec) || fault == Fault::NotFound) {
      response.status = 404;
      response.set_content("not found", "text/plain");
      return;
    }
    if (fault == Fault::ServerError) {
      response.status = 500;
      response.set_content("server error", "text/plain");
      return;
    }
    const std::size_t size = std::filesystem::file_size(file);
    const std::size_t length = fault == Fault::WrongLength && size > 0 ? size - 1 : size;
    const std::size_t stop_at = fault == Fault::CutMidFile ? size / 2 : length;
    std::size_t piece = kPieceBytes;
    std::chrono::milliseconds pause{0};
    {
      std::lock_guard lock(mutex_);
      if (fault == Fault::SlowBody) {
        piece = slow_chunk_;
        pause = slow_pause_;
      }
    }
    if (fault == Fault::EndlessBody) {
      ServeEndlessly(response, file, path);
      return;
    }
    if (length == 0) {
      response.set_content("", "application/octet-stream");
      Completed(path);
      return;
    }
    auto in = std::make_shared<std::ifstream>(file, std::ios::binary);
    response.set_content_provider(length, "application/octet-stream",
                                  [this, in, path, piece, pause, stop_at, length](
                                      std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                    if (offset >= stop_at)
                                      return false;  // cut: the connection closes early
                                    std::vector<char> buffer(std::min(piece, stop_at - offset));
                                    in->seekg(static_cast<std::streamoff>(offset));
                                    in->read(buffer.data(),
                                             static_cast<std::streamsize>(buffer.size()));
                                    if (!sink.write(buffer.data(), buffer.size())) return false;
                                    NotifyObserver(path, offset + buffer.size(), length);
                                    if (offset + buffer.size() >= length) Completed(path);
                                    return Pause(pause);
                                  });
  });
  // One request per connection by default: an idle kept-alive connection would hold stop() for
  // seconds.
  server_->set_keep_alive_max_count(static_cast<std::size_t>(std::max(1, requests_per_connection)));
  if (requests_per_connection > 1) {
    server_->set_keep_alive_timeout(1);
    // A kept connection answers the next request at once, not after the peer's delayed ack.
    server_->set_tcp_nodelay(true);
  }
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("the content server cannot bind to a loopback port");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

ContentServer::~ContentServer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stopped_.notify_all();
  server_->stop();
  thread_.join();
}

std::string ContentServer::base_url() const {
  return "http://127.0.0.1:" + std::to_string(port_);
}

// A positive count serves that many requests, a negative one lasts until it is cleared or
// replaced, and zero means no fault. A new call for the same path replaces the old setting.
void ContentServer::SetFault(const std::string& path, Fault fault, int times) {
  std::lock_guard lock(mutex_);
  faults_[path] = {fault, times};
}

void ContentServer::ClearFaults() {
  std::lock_guard lock(mutex_);
  faults_.clear();
}

bool ContentServer::Pause(std::chrono::milliseconds pause) {
  std::unique_lock lock(mutex_);
  return !stopped_.wait_for(lock, pause, [this] { return stopping_; });
}

void ContentServer::SetSlowPace(std::size_t chunk_bytes, std::chrono::milliseconds pause) {
  std::lock_guard lock(mutex_);
  slow_chunk_ = chunk_bytes;
  slow_pause_ = pause;
}

// The returned scope removes the observer when it ends. It refers to this server, so it must end
// first.
ContentServer::ObserverScope ContentServer::SetBodyObserver(BodyObserver observer) {
  std::lock_guard lock(observer_mutex_);
  observer_ = std::move(observer);
  return ObserverScope(*this);
}

ContentServer::ObserverScope::~ObserverScope() {
  // NotifyObserver holds this mutex during the call, so the scope's end waits for a running
  // observer. After that, locals the observer captured may go.
  std::lock_guard lock(server_.observer_mutex_);
  server_.observer_ = nullptr;
}

// The observer runs on a server thread with observer_mutex_ held, so it must not set or clear an
// observer itself. mutex_ is free at that point, which lets it read counts or set faults. A total
// of 0 means that the length is not known.
void ContentServer::NotifyObserver(const std::string& path, std::size_t sent, std::size_t total) {
  std::lock_guard lock(observer_mutex_);
  if (observer_) observer_(path, sent, total);
}

int ContentServer::RequestCount(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto it = requests_.find(path);
  return it == requests_.end() ? 0 : it->second;
}

int ContentServer::CompletedCount(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto it = completed_.find(path);
  return it == completed_.end() ? 0 : it->second;
}

std::vector<std::string> ContentServer::Requests() const {
  std::lock_guard lock(mutex_);
  return request_log_;
}

void ContentServer::ServeEndlessly(httplib::Response& response, const std::filesystem::path& file,
                                   const std::string& path) {
  std::ifstream in(file, std::ios::binary);
  std::string piece((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (piece.empty()) piece = "endless";
  while (piece.size() < kPieceBytes) piece += piece;
  // The file's content is doubled until it fills a piece: 5 bytes grow to 81920. Chunked sending
  // announces no length, so the client cannot tell how much is to come. The body ends with a
  // failed provider and is never counted as completed.
  response.set_chunked_content_provider(
      "application/octet-stream", [this, piece, path](std::size_t offset, httplib::DataSink& sink) {
        if (offset >= kEndlessBodyBytes || !sink.write(piece.data(), piece.size())) return false;
        NotifyObserver(path, offset + piece.size(), 0);
        return true;
      });
}

ContentServer::Fault ContentServer::TakeFault(const std::string& path) {
  std::lock_guard lock(mutex_);
  auto it = faults_.find(path);
  if (it == faults_.end() || it->second.times == 0) return Fault::None;
  // With a count of 1 the first request gets the fault and leaves 0 behind, so the next one is
  // served normally. Negative counts are not touched and so do not run out.
  if (it->second.times > 0) --it->second.times;
  return it->second.fault;
}

void ContentServer::Completed(const std::string& path) {
  std::lock_guard lock(mutex_);
  ++completed_[path];
}

}  // namespace testing_support
