#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/animation/animation_clip.h"
#include "engine/object.h"

namespace engine {

class Transform;

// The time of one clip being played: advancing it raises the events whose moments it passes, in
// order, and sampling it poses the animated hierarchy. The time counts seconds played and grows
// past the clip's end while the clip loops, ping-pongs or clamps; a clip played once stops at its
// end. The first advance after Start raises the events in [0, t], later ones those in
// (previous, t]; each new loop includes its start again, and a ping-pong's turning point is
// raised once.
class ClipPlayhead {
 public:
  // Receives one event; returns false to end the advance (a receiver stopped, replaced or paused
  // the playing). The time then stays just past that event, unless the playhead was restarted.
  using EventSink = std::function<bool(const AnimationEvent&)>;

  // A looping clip much shorter than a frame raises the events of at most this many loops in one
  // advance: the last ones.
  static constexpr int kMaxLoopsPerAdvance = 16;

  void Start(std::shared_ptr<const AnimationClip> clip, ClipWrap wrap_mode);
  // Back to time 0, with the events at 0 raised again by the next advance.
  void Rewind() { set_time(0); }

  const std::shared_ptr<const AnimationClip>& clip() const { return clip_; }
  ClipWrap wrap_mode() const { return wrap_mode_; }
  void set_wrap_mode(ClipWrap mode) { wrap_mode_ = mode; }
  double length() const { return clip_ ? clip_->length : 0; }

  double time() const { return time_; }
  void set_time(double seconds);
  // The time in lengths of the clip (1 at the end of the first play); a clip without length, or
  // no clip, is at 1 once it has been advanced.
  double normalized_time() const;
  // Where in the clip the time is.
  double clip_time() const;
  // A clip played once has reached its end.
  bool ended() const { return ended_; }

  void Advance(double seconds, const EventSink& raise);
  // Poses the objects below `root` that the clip's curves name. A path that names no object is
  // skipped, with a warning naming the clip, the path and `root` the first time this playhead
  // plays that clip.
  void Sample(Transform& root);

 private:
  // Raises the events with clip times between `from` and `to` (either order: backwards in a
  // ping-pong's return), `from` itself only when `include_from`. `cycle_start` is the time at
  // which this pass through the clip began. False when a receiver ended the advance.
  bool RaiseBetween(double from, double to, bool include_from, double cycle_start,
                    const EventSink& raise);
  bool Loops() const;
  void Bind(Transform& root);

  std::shared_ptr<const AnimationClip> clip_;
  ClipWrap wrap_mode_ = ClipWrap::Once;
  double time_ = 0;
  bool started_ = false;  // an advance since Start or Rewind; the next one skips the events at 0
  bool ended_ = false;
  int generation_ = 0;  // changes with every Start and every change of the time

  // The curves' target objects, found once per clip and root.
  std::shared_ptr<const AnimationClip> bound_clip_;  // held, so its address is not reused
  Ref<Transform> bound_root_;
  std::vector<Ref<Transform>> targets_;
  // Clips whose missing paths were warned about; held, so their addresses are not reused.
  std::vector<std::shared_ptr<const AnimationClip>> warned_;
};

}  // namespace engine
