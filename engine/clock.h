#pragma once

#include <cstdint>

namespace engine {

// The frame clock: simulated seconds advanced by the loop, the frame count and the fixed step.
class Clock {
 public:
  double time() const { return time_; }
  double delta_time() const { return delta_time_; }
  int64_t frame_count() const { return frame_count_; }
  double fixed_delta_time() const { return fixed_delta_time_; }
  void set_fixed_delta_time(double seconds) { fixed_delta_time_ = seconds > 0 ? seconds : 0.02; }
  double fixed_time() const { return fixed_time_; }
  bool in_fixed_step() const { return in_fixed_step_; }

 private:
  friend class Loop;
  double time_ = 0;
  double delta_time_ = 0;
  int64_t frame_count_ = 0;
  double fixed_delta_time_ = 0.02;
  double fixed_time_ = 0;
  double fixed_accumulator_ = 0;
  bool in_fixed_step_ = false;
};

}  // namespace engine
