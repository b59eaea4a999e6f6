#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/base.h"

namespace net {

class HttpsWorkerPool;

// A failed HTTPS request, raised to the caller of HttpsPost (and of a direct Commit for what is
// not a network failure).
class HttpsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The scripts' web requests to their own back-end services: form POSTs and GETs whose whole
// response text goes to a script function. HttpsPost, HTTPSGet and a direct Commit block the
// calling thread; HttpsPostAsyn runs Commit on a worker and the function is called on the main
// thread. Every request checks the server's certificate (CheckValidationResult).
class HTTPSManager final : public core::Manager {
 public:
  // Receives the response text. HttpsPost lets what it throws reach its caller.
  using ResponseFunc = std::function<void(const std::string& text)>;

  // Class-wide; each request reads them when it starts.
  struct Settings {
    long commit_timeout_ms = 30000;    // Commit and HttpsPostAsyn
    long request_timeout_ms = 100000;  // HttpsPost and HTTPSGet
    // A larger response fails its request (MessageLengthLimitExceeded).
    std::size_t max_response_bytes = 16u << 20;
    int async_workers = 4;  // requests of HttpsPostAsyn that run at once
  };
  static Settings& settings();

  // The start of the line Commit logs for a network failure, before the status name.
  static inline const std::string kCommitFailurePrefix = "HTTPSManager.Commit failed: ";

  // POSTs the form data and calls func with the response text. Any failure, and whatever func
  // throws, is raised (HttpsError for the request's own).
  void HttpsPost(const std::string& URL, const std::string& strPostData, const ResponseFunc& func);
  // GETs url and calls func with the response text; a failure is logged and func not called.
  void HTTPSGet(const std::string& url, const ResponseFunc& func);
  // POSTs the form data (through the proxy objName when given), logs "responseFromServer:" with
  // the text and queues func with it to the main thread. A network failure is logged with its
  // status name after kCommitFailurePrefix; an unusable URL or post data raises HttpsError.
  void Commit(const std::string& url, const std::string& strPostData, ResponseFunc func,
              const std::optional<std::string>& objName);
  // Runs Commit(url, strPostData, func, none) on a worker, started from the next frame; func is
  // called on the main thread in the frame after the response.
  void HttpsPostAsyn(const std::string& url, const std::string& strPostData, ResponseFunc func);

  // The certificate decision of every request: true exactly when errors (engine
  // CertificateProblem flags) reports no problem.
  static bool CheckValidationResult(unsigned errors);

  HTTPSManager();
  ~HTTPSManager() override;

 protected:
  void OnDestroy() override;

 private:
  std::unique_ptr<HttpsWorkerPool> pool_;
  std::uint64_t async_requests_ = 0;
};

}  // namespace net
