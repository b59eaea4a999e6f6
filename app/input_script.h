#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/input_feed.h"

namespace app {

// One event of an input file and the engine clock time it is due at.
struct TimedInput {
  double at = 0;
  engine::InputEvent event;
};

// An input file that cannot be played; the text names the file and the entry.
class InputScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads a JSON list of timed events (docs/input-files.md), ordered by time (entries of the same
// time keep their order). Throws InputScriptError for a file that cannot be read, is no JSON
// list, or has an entry without a valid time, with an unknown or a second event, or with a
// malformed value.
std::vector<TimedInput> LoadInputScript(const std::string& path);
std::vector<TimedInput> ParseInputScript(const std::string& text, const std::string& name);

// Delivers the events of an input file as their time comes.
class InputPlayback {
 public:
  explicit InputPlayback(std::vector<TimedInput> events) : events_(std::move(events)) {}
  // Delivers every event due by `frame_time`, the clock time of the frame about to run.
  void DeliverDue(double frame_time);
  bool finished() const { return next_ == events_.size(); }

 private:
  std::vector<TimedInput> events_;
  size_t next_ = 0;
};

}  // namespace app
