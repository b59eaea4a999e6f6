#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/web/web_request.h"

namespace engine::web_detail {

// One request's state, shared by its WebRequest (main thread) and the transfer thread.
struct Transfer {
  Transfer(std::string location, WebRequestOptions options)
      : location(std::move(location)), options(std::move(options)) {}

  const std::string location;
  const WebRequestOptions options;
  std::atomic<bool> cancel_requested{false};
  std::atomic<bool> finished{false};
  std::atomic<std::uint64_t> received{0};
  std::atomic<std::uint64_t> total{0};
  // Written by the transfer thread before `finished` is set, read by the owner after.
  std::string error;
  std::vector<std::uint8_t> body;
};

// Where a transfer's body goes: memory or a file that replaces its target only on Commit. A body
// that grows past the transfer's max_bytes is refused.
class BodySink {
 public:
  explicit BodySink(std::optional<std::uint64_t> max_bytes) : max_bytes_(max_bytes) {}
  virtual ~BodySink() = default;  // abandons a body that was not committed
  // Each returns false on failure, with the reason in error().
  virtual bool Open() = 0;
  bool Append(const void* data, std::size_t size);
  virtual bool Commit() = 0;
  // False, with the reason in error(), when an announced body length is over the limit.
  bool Admits(std::uint64_t announced);
  const std::string& error() const { return error_; }

 protected:
  virtual bool Write(const void* data, std::size_t size) = 0;
  std::string error_;

 private:
  const std::optional<std::uint64_t> max_bytes_;
  std::uint64_t appended_ = 0;
};

std::unique_ptr<BodySink> MakeBodySink(Transfer& transfer);

// Ends a transfer: records the outcome, marks it finished and tells its on_finish unless it was
// cancelled. Runs on the transfer thread.
void FinishTransfer(Transfer& transfer, std::string error, bool cancelled = false);

// Reports the amount received so far and calls on_progress when it changed.
void ReportProgress(Transfer& transfer, std::uint64_t received, std::uint64_t total);

inline const std::string kCancelled = "cancelled";

// Hands a transfer to the engine's transfer thread, which is started on first use.
void StartTransfer(std::shared_ptr<Transfer> transfer);
// Wakes the transfer thread so that it notices a cancel at once.
void WakeTransferThread();

}  // namespace engine::web_detail
