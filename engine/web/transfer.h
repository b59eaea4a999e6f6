#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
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

// Where a transfer's body goes: memory or a file that replaces its target only on Commit.
class BodySink {
 public:
  virtual ~BodySink() = default;  // abandons a body that was not committed
  // Each returns false on failure, with the reason in error().
  virtual bool Open() = 0;
  virtual bool Write(const void* data, std::size_t size) = 0;
  virtual bool Commit() = 0;
  const std::string& error() const { return error_; }

 protected:
  std::string error_;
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
