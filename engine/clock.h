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
  friend class ScopedFixedStep;
  double time_ = 0;
  double delta_time_ = 0;
  int64_t frame_count_ = 0;
  double fixed_delta_time_ = 0.02;
  double fixed_time_ = 0;
  double fixed_accumulator_ = 0;
  bool in_fixed_step_ = false;
};

// Sets the clock's fixed step until the object goes, then gives the earlier one back. Both times
// the fixed steps start afresh, so no part of a step is carried between the code that changed
// the step (a test, say) and what runs after it in the same process.
class ScopedFixedStep {
 public:
  ScopedFixedStep(Clock& clock, double seconds) : clock_(clock), saved_(clock.fixed_delta_time_) {
    Restart(seconds);
  }
  ~ScopedFixedStep() { Restart(saved_); }
  ScopedFixedStep(const ScopedFixedStep&) = delete;
  ScopedFixedStep& operator=(const ScopedFixedStep&) = delete;

 private:
  void Restart(double seconds) {
    clock_.set_fixed_delta_time(seconds);
    clock_.fixed_accumulator_ = 0;
  }
  Clock& clock_;
  double saved_;
};

}  // namespace engine
