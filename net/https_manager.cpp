/*
 * Sends HTTP requests through engine::PerformHttpExchange and hands the decoded response text to a
 * callback. HttpsPost and HTTPSGet block and call back on the calling thread; Commit blocks too
 * but queues its callback for the main thread. HttpsPostAsyn goes through the main thread to a
 * worker pool, whose job runs the same RunCommit as Commit. Exchange failures end differently:
 * HttpsPost throws, HTTPSGet logs, and RunCommit throws for one kind and logs the others.
 */
#include "net/https_manager.h"

#include "core/loom.h"
#include "core/text_encoding.h"
#include "engine/log.h"
#include "engine/web/http_exchange.h"
#include "net/https_status.h"
#include "net/https_worker_pool.h"

namespace net {
namespace {

constexpr const char* kFormContentType = "Content-Type: application/x-www-form-urlencoded";

// A view, not a copy: the string has to outlive the span.
std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The post data goes out as UTF-8; data that is not UTF-8 is refused rather than sent mangled.
void RequireUtf8(const char* operation, const std::string& url, const std::string& data) {
  if (const auto invalid = core::FirstInvalidUtf8(data))
    throw HttpsError(std::string(operation) + " " + url +
                     ": the post data is not UTF-8 text (byte " + std::to_string(*invalid) +
                     " of " + std::to_string(data.size()) + ")");
}

engine::HttpExchange Exchange(const char* method, const std::string& url, long timeout_ms) {
  engine::HttpExchange exchange;
  exchange.method = method;
  exchange.url = url;
  exchange.timeout_ms = timeout_ms;
  exchange.max_response_bytes = HTTPSManager::settings().max_response_bytes;
  exchange.accept_certificate = &HTTPSManager::CheckValidationResult;
  return exchange;
}

std::string Describe(const engine::HttpExchangeResult& result) {
  return std::string(HttpsStatusName(result.failure)) + ": " + result.error;
}

// Commit on whichever thread calls it; `cancel` abandons it.
void RunCommit(const std::string& url, const std::string& data, HTTPSManager::ResponseFunc func,
               const std::optional<std::string>& proxy, const std::atomic<bool>* cancel) {
  RequireUtf8("Commit", url, data);
  engine::HttpExchange exchange = Exchange("POST", url, HTTPSManager::settings().commit_timeout_ms);
  exchange.headers = {kFormContentType};
  exchange.body = data;
  exchange.wait_for_continue = false;
  exchange.proxy = proxy.value_or("");
  exchange.cancel = cancel;
  const engine::HttpExchangeResult result = engine::PerformHttpExchange(exchange);
  // This failure is thrown to the caller, while the others below end in the log and func is never
  // called.
  if (result.failure == engine::HttpFailure::UnsupportedLocation)
    throw HttpsError("Commit: " + result.error);
  if (result.failure != engine::HttpFailure::None) {
    engine::Log::Error(HTTPSManager::kCommitFailurePrefix + HttpsStatusName(result.failure));
    engine::Log::Info(result.error);
    return;
  }
  std::string text = core::DecodeUnicodeText(Bytes(result.body));
  engine::Log::Info("responseFromServer:" + text);
  // The closure takes over func and the text, because this may be a worker thread and both locals
  // are gone once it returns.
  core::Loom::QueueOnMainThread([func = std::move(func), text = std::move(text)] {
    if (func) func(text);
  });
}

}  // namespace

// One set of settings for all managers, created on first use. An exchange copies its limits when
// it is built, so a change reaches only exchanges built later. Workers read it without a lock.
HTTPSManager::Settings& HTTPSManager::settings() {
  static Settings settings;
  return settings;
}

HTTPSManager::HTTPSManager() = default;
HTTPSManager::~HTTPSManager() = default;

bool HTTPSManager::CheckValidationResult(unsigned errors) {
  return errors == 0;
}

// Calls func before returning, and an exception from func reaches the caller, whereas HTTPSGet
// catches and logs it.
void HTTPSManager::HttpsPost(const std::string& URL, const std::string& strPostData,
                             const ResponseFunc& func) {
  RequireUtf8("HttpsPost", URL, strPostData);
  engine::HttpExchange exchange = Exchange("POST", URL, settings().request_timeout_ms);
  exchange.headers = {"Accept: text/html, application/xhtml+xml, *", kFormContentType};
  exchange.body = strPostData;
  const engine::HttpExchangeResult result = engine::PerformHttpExchange(exchange);
  if (result.failure != engine::HttpFailure::None)
    throw HttpsError("HttpsPost failed, " + Describe(result));
  if (func) func(core::DecodeUnicodeText(Bytes(result.body)));
}

void HTTPSManager::HTTPSGet(const std::string& url, const ResponseFunc& func) {
  const engine::HttpExchangeResult result =
      engine::PerformHttpExchange(Exchange("GET", url, settings().request_timeout_ms));
  if (result.failure != engine::HttpFailure::None) {
    engine::Log::Error("HTTPSGet failed, " + Describe(result));
    return;
  }
  try {
    if (func) func(core::DecodeUnicodeText(Bytes(result.body)));
  } catch (const std::exception& e) {
    engine::Log::Error("HTTPSGet " + url + ": " + e.what());
  }
}

// objName reaches the exchange as its proxy.
void HTTPSManager::Commit(const std::string& url, const std::string& strPostData, ResponseFunc func,
                          const std::optional<std::string>& objName) {
  RunCommit(url, strPostData, std::move(func), objName, nullptr);
}

// The caller learns of no request failure: even post data that is not UTF-8 shows up only in the
// log, since that check runs inside the job.
void HTTPSManager::HttpsPostAsyn(const std::string& url, const std::string& strPostData,
                                 ResponseFunc func) {
  const std::uint64_t number = ++async_requests_;
  core::Loom::QueueOnMainThread(
      [self = engine::Ref<HTTPSManager>(this), url, strPostData, func = std::move(func), number] {
        HTTPSManager* manager = self.get();
        if (!manager) return;
        // Made on the main thread at the first request. The worker count is read at that moment,
        // so a later change to async_workers does not affect an existing pool.
        if (!manager->pool_)
          manager->pool_ = std::make_unique<HttpsWorkerPool>(settings().async_workers);
        manager->pool_->Post([url, strPostData, func, number](const std::atomic<bool>& stopping) {
          std::string failure;
          try {
            // The pool's stopping flag doubles as the cancel flag, so a stopping pool abandons the
            // exchange.
            RunCommit(url, strPostData, func, std::nullopt, &stopping);
          } catch (const std::exception& e) {
            failure = e.what();
          }
          engine::Log::Info("dlgt:HTTPSManager.Commit(" + url + ")");
          // "completed" says only that RunCommit did not throw; an exchange failure that it logged
          // itself counts as completed too.
          engine::Log::Info("ar:asynchronous request " + std::to_string(number) +
                            (failure.empty() ? " completed" : " failed"));
          if (!failure.empty()) engine::Log::Error("HttpsPostAsyn: " + failure);
        });
      });
}

void HTTPSManager::OnDestroy() {
  pool_.reset();
}

}  // namespace net
