#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

namespace web_detail {
struct Transfer;
}

// How far a transfer has come: bytes received, and the total the source announced (0 while it
// has announced none).
struct WebProgress {
  std::uint64_t received = 0;
  std::uint64_t total = 0;
};

struct WebRequestOptions {
  // Where the body goes. When set, into this file: the body is written to a temporary beside it
  // ("<file>.download", created afresh: whatever stood there, a link included, is removed, never
  // written through) that replaces the file only once the whole body has arrived (and, with
  // expected_md5, matched), so the file is never left half-written and a failure leaves it as it
  // was. Otherwise the body is kept in memory (WebRequest::bytes).
  std::optional<std::filesystem::path> download_to;
  // With download_to: the MD5 of the body as 32 lower-case hexadecimal characters; a body with
  // another digest fails the request.
  std::string expected_md5;
  // A body longer than this many bytes fails the request as soon as it is announced or has
  // arrived past it, so an endless or oversized body never fills the memory or the disk.
  std::optional<std::uint64_t> max_bytes;
  // A connection not established within this time fails.
  double connect_timeout_seconds = 15;
  // A transfer slower than stall_bytes_per_second for stall_timeout_seconds fails, so a stalled
  // or trickling server never keeps a request open.
  double stall_timeout_seconds = 30;
  long stall_bytes_per_second = 100;
  // Called on the transfer thread each time more of the body has arrived.
  std::function<void(const WebProgress&)> on_progress;
  // Called once on the transfer thread when the request has finished (with an empty error) or
  // failed, after the downloaded file is in place; never after Cancel.
  std::function<void(const std::string& error)> on_finish;
};

// An asynchronous GET of an http(s) location, a file location ("file://<path>") or an entry of a
// packaged archive ("jar:file://<archive>!/<entry>", how an Android package is read). Secure
// locations are checked against the system's certificate authorities and those added through
// WebTrust (web_trust.h). The transfer runs on the
// engine's transfer thread; the main thread polls done() or awaits `Completion(request)`.
class WebRequest {
 public:
  static std::shared_ptr<WebRequest> Get(std::string location, WebRequestOptions options = {});
  WebRequest(const WebRequest&) = delete;
  WebRequest& operator=(const WebRequest&) = delete;
  // Cancels the transfer when it is still running.
  ~WebRequest();

  const std::string& location() const;
  // Finished, failed or cancelled. Like every asynchronous operation of the engine it is false at
  // its first call, so an awaiting routine always resumes on a later frame.
  bool done() const;
  // Empty after a success; otherwise why the request failed ("cancelled" after Cancel). Valid
  // once done.
  const std::string& error() const;
  // The body kept in memory (empty with download_to). Valid once done.
  const std::vector<std::uint8_t>& bytes() const;
  std::string text() const;
  WebProgress progress() const;
  // Stops the transfer; a download leaves its target as it was. No effect once finished.
  void Cancel();

 private:
  explicit WebRequest(std::shared_ptr<web_detail::Transfer> transfer);
  std::shared_ptr<web_detail::Transfer> transfer_;
  mutable bool polled_ = false;
};

}  // namespace engine
