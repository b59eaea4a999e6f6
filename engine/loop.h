#pragma once

#include <functional>

namespace engine {

class World;

// Drives frames. Per frame: time; the fixed steps that are due (each: fixed-step hooks, then
// contacts, then fixed-step routines); pointer events; first-frame and frame hooks;
// routines and repeating invocations; tweens; late-frame hooks; GUI hooks; render; end-of-frame
// routines; deferred destroys.
class Loop {
 public:
  explicit Loop(World& world);

  // One frame of `delta_seconds` simulated time (the stepped mode).
  void Step(double delta_seconds);
  // Steps `frames` frames of 1 / frames_per_second each, stopping early when quit is requested.
  void StepFrames(int frames, double frames_per_second);

  // Real time: runs frames paced at the target rate until quit is requested or `keep_going`
  // returns false. The target rate is read each frame, so it may change while running.
  void RunRealTime(const std::function<int()>& target_frame_rate,
                   const std::function<bool()>& keep_going);

  // The render back end's frame; none by default (headless).
  void set_render(std::function<void()> render) { render_ = std::move(render); }
  // Runs before each frame with the clock time that frame will have: input fed here is the
  // frame's own, as input that arrived between frames.
  void set_before_frame(std::function<void(double frame_time)> before) {
    before_frame_ = std::move(before);
  }

  static constexpr int kMaxFixedStepsPerFrame = 10;

 private:
  World& world_;
  std::function<void()> render_;
  std::function<void(double)> before_frame_;
};

}  // namespace engine
