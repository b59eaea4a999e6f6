#include "engine/physics/animation.h"

#include <cmath>

#include "engine/scene_object.h"
#include "engine/world.h"

namespace engine {

void AnimationPlayer::Play(std::shared_ptr<const AnimationClip> clip) {
  clip_ = std::move(clip);
  time_ = 0;
  playing_ = clip_ != nullptr;
  started_ = false;
  ++generation_;
}

void AnimationPlayer::Stop() {
  playing_ = false;
  ++generation_;
}

void AnimationPlayer::OnFrame() {
  if (playing_) Advance(World::Get().clock().delta_time());
}

bool AnimationPlayer::RaiseEvents(double from, double to, bool include_from) {
  const int generation = generation_;
  // The clip and this player are held for the pass: a receiver may replace the clip, or destroy
  // the player at once (a scene change).
  const auto clip = clip_;
  const auto keep = shared_from_this();
  for (const AnimationEvent& event : clip->events) {
    const bool after_from = include_from ? event.time >= from : event.time > from;
    if (!after_from || event.time > to) continue;
    scene_object()->SendNamedMessage(event.method, event.parameter);
    if (generation != generation_) return false;
    if (!active_and_enabled()) {
      // Resumes after this event when the object plays again.
      time_ = event.time;
      return false;
    }
  }
  return true;
}

void AnimationPlayer::Advance(double seconds) {
  const double length = clip_->length > 0 ? clip_->length : 0;
  const bool loops = clip_->loop && length > 0;
  double from = time_;
  double to = time_ + seconds;
  bool include_from = !started_;
  started_ = true;
  for (int loop = 0;; ++loop) {
    const bool ends = to >= length;
    if (!RaiseEvents(from, ends ? length : to, include_from)) return;
    if (!ends || (loops && to == length)) {
      time_ = to;
      return;
    }
    if (!loops) {
      time_ = length;
      playing_ = false;
      return;
    }
    to -= length;
    from = 0;
    include_from = true;
    if (loop + 1 == kMaxLoopsPerFrame) to = std::fmod(to, length);
  }
}

}  // namespace engine
