#include "engine/animation/clip_playhead.h"

#include <algorithm>
#include <cmath>

#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/transform.h"

namespace engine {
namespace {

// The pass through a looping clip that holds `time`; a time on a boundary belongs to the pass it
// ends. The tolerance keeps sums of frame steps that land on a boundary there.
double PassOf(double time, double length) {
  return time > 0 ? std::max(0.0, std::ceil(time / length - 1e-9) - 1) : 0;
}

}  // namespace

void ClipPlayhead::Start(std::shared_ptr<const AnimationClip> clip, ClipWrap wrap_mode) {
  clip_ = std::move(clip);
  wrap_mode_ = wrap_mode;
  set_time(0);
}

void ClipPlayhead::set_time(double seconds) {
  time_ = std::max(0.0, seconds);
  started_ = time_ > 0;
  ended_ = false;
  ++generation_;
}

bool ClipPlayhead::Loops() const {
  return length() > 0 && (wrap_mode_ == ClipWrap::Loop || wrap_mode_ == ClipWrap::PingPong);
}

double ClipPlayhead::normalized_time() const {
  if (length() > 0) return time_ / length();
  return started_ ? 1 : 0;
}

double ClipPlayhead::clip_time() const {
  const double length = this->length();
  if (!Loops()) return std::min(time_, std::max(length, 0.0));
  const double pass = PassOf(time_, length);
  const double into = std::clamp(time_ - pass * length, 0.0, length);
  const bool backwards = wrap_mode_ == ClipWrap::PingPong && std::fmod(pass, 2.0) == 1.0;
  return backwards ? length - into : into;
}

bool ClipPlayhead::RaiseBetween(double from, double to, bool include_from, double cycle_start,
                                const EventSink& raise) {
  const bool forwards = from <= to;
  const int generation = generation_;
  // Receivers may replace the clip: its events are held for the pass.
  const auto clip = clip_;
  const auto& events = clip->events;
  auto visit = [&](const AnimationEvent& event) {
    const double t = event.time;
    const bool past_from =
        forwards ? (include_from ? t >= from : t > from) : (include_from ? t <= from : t < from);
    const bool before_to = forwards ? t <= to : t >= to;
    if (!past_from || !before_to) return true;
    if (raise(event)) return true;
    if (generation == generation_) {
      time_ = cycle_start + (forwards ? t : clip->length - t);
      started_ = true;
    }
    return false;
  };
  if (forwards) {
    for (const AnimationEvent& event : events)
      if (!visit(event)) return false;
  } else {
    for (auto it = events.rbegin(); it != events.rend(); ++it)
      if (!visit(*it)) return false;
  }
  return true;
}

void ClipPlayhead::Advance(double seconds, const EventSink& raise) {
  if (!clip_) {
    started_ = true;  // nothing to play: done at once
    return;
  }
  if (ended_) return;
  const double length = clip_->length;
  const double from = time_;
  const double to = time_ + std::max(0.0, seconds);
  const bool include_from = !started_;
  started_ = true;
  const int generation = generation_;

  if (!Loops()) {
    const double end = std::max(length, 0.0);
    if (from <= end && !RaiseBetween(from, std::min(to, end), include_from, 0, raise)) return;
    if (generation != generation_) return;
    const bool once = wrap_mode_ != ClipWrap::ClampForever;
    time_ = once ? std::min(to, end) : to;
    ended_ = once && to >= end;
    return;
  }

  const double first = PassOf(from, length);
  const double last = PassOf(to, length);
  double pass = std::max(first, last - (kMaxLoopsPerAdvance - 1));
  for (; pass <= last; ++pass) {
    const double start = pass * length;
    const bool first_pass = pass == first;
    const double a = first_pass ? std::clamp(from - start, 0.0, length) : 0;
    const double b = pass == last ? std::clamp(to - start, 0.0, length) : length;
    const bool backwards = wrap_mode_ == ClipWrap::PingPong && std::fmod(pass, 2.0) == 1.0;
    // A loop raises its start again; a ping-pong's turn was raised by the pass it ended.
    const bool include = first_pass ? include_from : wrap_mode_ == ClipWrap::Loop;
    const bool raised = backwards ? RaiseBetween(length - a, length - b, include, start, raise)
                                  : RaiseBetween(a, b, include, start, raise);
    if (!raised) return;
  }
  if (generation == generation_) time_ = to;
}

void ClipPlayhead::Bind(Transform& root) {
  bound_clip_ = clip_;
  bound_root_ = Ref<Transform>(&root);
  targets_.clear();
  const bool warned = std::find(warned_.begin(), warned_.end(), clip_) != warned_.end();
  for (const TransformCurve& curve : clip_->curves) {
    Transform* target = curve.path.empty() ? &root : root.Find(curve.path);
    if (!target && !warned)
      Log::Warning("animation clip '" + clip_->name + "' on " + root.scene_object()->name() +
                   ": no object at '" + curve.path + "'; its curve is skipped");
    targets_.emplace_back(target);
  }
  if (!warned) warned_.push_back(clip_);
}

void ClipPlayhead::Sample(Transform& root) {
  if (!clip_) return;
  if (bound_clip_ != clip_ || bound_root_.get() != &root) Bind(root);
  const float at = static_cast<float>(clip_time());
  for (std::size_t i = 0; i < targets_.size(); ++i)
    if (Transform* target = targets_[i].get()) clip_->curves[i].Apply(*target, at);
}

}  // namespace engine
