#pragma once

#include <cstdint>

#include "engine/bundle/bundle_format.h"
#include "engine/scoped_values.h"
#include "engine/web/web_request.h"

namespace content {

// Deployment settings of the content flows; docs/content-update.md describes them. Defaults suit
// a phone on a mobile network; tests shorten the timeouts.
struct UpdateSettings {
  // How many downloads the file worker keeps in flight at once. Over HTTP/2 they share one
  // connection to the server; over HTTP/1.1 each keeps its own, reused for the next file.
  static inline int downloads_in_flight = 8;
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
  // The longest file a download may bring, whatever the list says: nothing larger could be
  // opened as a bundle. A download is also stopped past its list entry's "size".
  static inline std::uint64_t max_download_bytes = engine::kMaxBundleBytes;
  // The longest file list read, from the server or the device.
  static inline std::uint64_t max_list_bytes = 64ull << 20;
  // The longest remote configuration document read.
  static inline std::uint64_t max_config_bytes = 1ull << 20;

  // Request options carrying the timeouts and a body limit.
  static engine::WebRequestOptions WebOptions(std::uint64_t max_bytes) {
    engine::WebRequestOptions options;
    options.max_bytes = max_bytes;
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

// Every update setting, given back when the object goes (see ScopedValues).
using ScopedUpdateSettings = engine::ScopedValues<
    &UpdateSettings::downloads_in_flight, &UpdateSettings::download_attempts,
    &UpdateSettings::retry_delay_seconds, &UpdateSettings::connect_timeout_seconds,
    &UpdateSettings::stall_timeout_seconds, &UpdateSettings::stall_bytes_per_second,
    &UpdateSettings::silence_margin_seconds, &UpdateSettings::max_download_bytes,
    &UpdateSettings::max_list_bytes, &UpdateSettings::max_config_bytes>;

}  // namespace content
