#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"

namespace engine {

// A moment of a clip that calls a method by name on the components of the playing object,
// with a text parameter (empty when the method takes none).
struct AnimationEvent {
  double time = 0;
  std::string method;
  std::string parameter;
};

struct AnimationClip {
  std::string name;
  double length = 0;  // seconds
  bool loop = false;
  std::vector<AnimationEvent> events;
};

// Plays one clip at a time and raises its events as the clip's time passes them, through the
// object's named-method messages. Per frame the time advances by the frame's time step: the first
// frame raises the events in [0, t], later frames those in (previous, t]. A looping clip starts
// over at its end; a clip that does not loop stops there, after the events at its end.
class AnimationPlayer : public Copyable<AnimationPlayer, Behaviour> {
 public:
  void Play(std::shared_ptr<const AnimationClip> clip);
  void Stop();
  bool playing() const { return playing_; }
  double time() const { return time_; }
  const std::shared_ptr<const AnimationClip>& clip() const { return clip_; }

  // A looping clip much shorter than a frame starts over at most this often in one frame.
  static constexpr int kMaxLoopsPerFrame = 16;

 protected:
  void OnFrame() override;

 private:
  // Advances by `seconds`. Raising stops early when a receiver stops or replaces the clip, or
  // disables the player; RaiseEvents then returns false.
  void Advance(double seconds);
  bool RaiseEvents(double from, double to, bool include_from);

  std::shared_ptr<const AnimationClip> clip_;
  double time_ = 0;
  bool playing_ = false;
  bool started_ = false;  // the first advance after Play includes the events at time 0
  int generation_ = 0;    // changes with every Play and Stop
};

}  // namespace engine
