#include "engine/loop.h"

#include <chrono>
#include <thread>

#include "engine/physics/physics.h"
#include "engine/physics/pointer_events.h"
#include "engine/skeleton/skeleton_playback.h"
#include "engine/tween/tweens.h"
#include "engine/ui/ui_events.h"
#include "engine/world.h"

namespace engine {

Loop::Loop(World& world) : world_(world) {}

void Loop::Step(double delta_seconds) {
  Clock& clock = world_.clock_;
  if (before_frame_) before_frame_(clock.time_ + delta_seconds);
  clock.delta_time_ = delta_seconds;
  clock.time_ += delta_seconds;
  ++clock.frame_count_;

  // A tiny tolerance so that steps which add up to the fixed length in floating point count.
  constexpr double kTolerance = 1e-9;
  clock.fixed_accumulator_ += delta_seconds;
  int steps = 0;
  while (clock.fixed_accumulator_ + kTolerance >= clock.fixed_delta_time_ &&
         steps < kMaxFixedStepsPerFrame) {
    clock.fixed_accumulator_ -= clock.fixed_delta_time_;
    clock.fixed_time_ += clock.fixed_delta_time_;
    clock.in_fixed_step_ = true;
    world_.RunFixedStep();
    Physics::Get().RunFixedStep();  // contacts after the bodies moved in their fixed steps
    world_.scheduler_.RunFixedStep();
    clock.in_fixed_step_ = false;
    ++steps;
  }
  if (steps == kMaxFixedStepsPerFrame) clock.fixed_accumulator_ = 0;  // do not spiral behind

  PointerEvents::Get().RunFrame();  // pointer events before the frame hooks that read them
  UiEvents::Get().RunFrame();
  world_.RunFrame();
  world_.scheduler_.RunFrame();
  Tweens::Get().Advance(
      delta_seconds);  // after the frame's code, so late-frame hooks see the values
  SkeletonPlayback::AdvanceAll(static_cast<float>(delta_seconds));
  world_.RunLateFrame();
  world_.RunGui();
  if (render_) render_();
  world_.scheduler_.RunEndOfFrame();
  world_.FlushDestroys();
}

void Loop::StepFrames(int frames, double frames_per_second) {
  const double dt = 1.0 / (frames_per_second > 0 ? frames_per_second : 30.0);
  for (int i = 0; i < frames && !world_.quit_requested(); ++i) Step(dt);
}

void Loop::RunRealTime(const std::function<int()>& target_frame_rate,
                       const std::function<bool()>& keep_going) {
  using clock = std::chrono::steady_clock;
  auto last = clock::now();
  while (!world_.quit_requested() && keep_going()) {
    const int rate = target_frame_rate();
    const auto frame_length = std::chrono::duration<double>(1.0 / (rate > 0 ? rate : 60));
    const auto now = clock::now();
    Step(std::chrono::duration<double>(now - last).count());
    last = now;
    std::this_thread::sleep_until(now + std::chrono::duration_cast<clock::duration>(frame_length));
  }
}

}  // namespace engine
