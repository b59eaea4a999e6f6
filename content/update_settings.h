#pragma once

#include "engine/web/web_request.h"

namespace content {

// Deployment settings of the content flows; docs/content-update.md describes them. Defaults suit
// a phone on a mobile network; tests shorten the timeouts.
struct UpdateSettings {
  // How often one file's download is tried before the run ends in status 5.
  static inline int download_attempts = 3;
  // The pause before the next try, growing with each try (1 s, 2 s, ...).
  static inline double retry_delay_seconds = 1.0;
  // A connection to the update server not made within this time fails.
  static inline double connect_timeout_seconds = 15;
  // A transfer slower than stall_bytes_per_second for stall_timeout_seconds fails.
  static inline double stall_timeout_seconds = 30;
  static inline long stall_bytes_per_second = 100;
  // Added to both timeouts to bound how long a download may go without a word from the worker.
  static inline double silence_margin_seconds = 5;

  // Request options carrying the timeouts.
  static engine::WebRequestOptions WebOptions() {
    engine::WebRequestOptions options;
    options.connect_timeout_seconds = connect_timeout_seconds;
    options.stall_timeout_seconds = stall_timeout_seconds;
    options.stall_bytes_per_second = stall_bytes_per_second;
    return options;
  }
  // How long a download may go without any notice from the worker before its try counts as
  // failed: longer than any transfer can stay silent, so it only fires when notices are lost.
  static double SilenceLimitSeconds() {
    return connect_timeout_seconds + stall_timeout_seconds + silence_margin_seconds;
  }
};

}  // namespace content
