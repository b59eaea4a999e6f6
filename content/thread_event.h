#pragma once

#include <any>
#include <string>
#include <utility>

#include "core/script_host.h"

namespace content {

// A job for the background file worker: its kind (`Key`: "UpdateDownload", "UpdateExtract" or
// "ABORT_DOWNLOAD") and its parameters. "UpdateDownload" takes the location to fetch, the local
// path to write and, optionally, the MD5 the body must have and its size in bytes (a number or
// decimal text), past which the download is stopped.
class ThreadEvent {
 public:
  std::string Key;
  core::ScriptValues evParams;

  // Appends every element of `data` to evParams, in order.
  void SetEvParams(const core::ScriptValues& data) {
    evParams.insert(evParams.end(), data.begin(), data.end());
  }
};

// A notice from the worker: its name, also sent as the message of that name, and its value
// ("UpdateProgress": float fraction; "UpdateDownload", "UpdateDownloadFailed": the local path).
class NotiData {
 public:
  NotiData(std::string name, std::any param) : evName(std::move(name)), evParam(std::move(param)) {}
  std::string evName;
  std::any evParam;
};

// The notice of a download that failed or stopped early; the reason is in the log.
inline const std::string kUpdateDownloadFailed = "UpdateDownloadFailed";

}  // namespace content
