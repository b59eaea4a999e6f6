#include "engine/skeleton/animation_tracks.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/log.h"
#include "engine/skeleton/skeleton.h"

namespace engine {
namespace {

// More loops than this in one update (a huge step on a very short animation) are skipped
// rather than reported one by one, so one frame cannot hang on them.
constexpr int kMaxLoopsPerUpdate = 1000;
constexpr int kMaxTracks = 64;

// Poses `skeleton` with `animation` at `time`, blended by `alpha` over what it shows now.
void ApplyAnimation(const SkeletonAnimation& animation, float time, float alpha,
                    Skeleton& skeleton) {
  const SkeletonData& data = skeleton.data();
  for (const Timeline& timeline : animation.timelines) {
    // Before its first key a timeline leaves the pose as it is.
    if (time < timeline.keys.front().time) continue;
    const glm::vec4 value = timeline.ValueAt(time);
    switch (timeline.kind) {
      case Timeline::Kind::Rotate: {
        BonePose& pose = skeleton.poses()[timeline.target];
        const float target = data.bones()[timeline.target].setup.rotation + value.x;
        pose.rotation += (target - pose.rotation) * alpha;
        break;
      }
      case Timeline::Kind::Translate: {
        BonePose& pose = skeleton.poses()[timeline.target];
        const BonePose& setup = data.bones()[timeline.target].setup;
        pose.x += (setup.x + value.x - pose.x) * alpha;
        pose.y += (setup.y + value.y - pose.y) * alpha;
        break;
      }
      case Timeline::Kind::Scale: {
        BonePose& pose = skeleton.poses()[timeline.target];
        const BonePose& setup = data.bones()[timeline.target].setup;
        pose.scale_x += (setup.scale_x * value.x - pose.scale_x) * alpha;
        pose.scale_y += (setup.scale_y * value.y - pose.scale_y) * alpha;
        break;
      }
      case Timeline::Kind::Attachment:
        // A picture cannot be half shown: the incoming animation's wins from halfway.
        if (alpha >= 0.5f) skeleton.slots()[timeline.target].attachment = static_cast<int>(value.x);
        break;
      case Timeline::Kind::Color: {
        glm::vec4& color = skeleton.slots()[timeline.target].color;
        color += (value - color) * alpha;
        break;
      }
    }
  }
}

// Where in its animation an entry is: wrapped into the loop, or held at the end.
float AnimationTime(const TrackEntry& entry) {
  const float duration = entry.animation->duration;
  if (!entry.loop) return std::min(entry.time, duration);
  return duration > 0 ? std::fmod(std::max(entry.time - entry.loop_start, 0.0f), duration) : 0.0f;
}

}  // namespace

AnimationTracks::AnimationTracks(std::shared_ptr<const SkeletonData> data)
    : data_(std::move(data)) {}

TrackEntry* AnimationTracks::SetAnimation(int track, std::string_view name, bool loop) {
  const SkeletonAnimation* animation = data_->FindAnimation(name);
  if (!animation) {
    Log::Error("skeleton '" + data_->name() + "' has no animation '" + std::string(name) + "'");
    return nullptr;
  }
  if (track < 0 || track >= kMaxTracks) {
    Log::Error("skeleton '" + data_->name() + "': track " + std::to_string(track) +
               " is not one of 0 to " + std::to_string(kMaxTracks - 1));
    return nullptr;
  }
  if (track >= static_cast<int>(tracks_.size())) tracks_.resize(track + 1);
  auto entry = std::make_shared<TrackEntry>();
  entry->track = track;
  entry->animation = animation;
  entry->loop = loop;
  entry->mix_duration = default_mix;
  if (default_mix > 0 && tracks_[track]) {
    entry->mixing_from = std::move(tracks_[track]);
    entry->mixing_from->mixing_from.reset();  // fade from one pose, not a chain of them
  }
  tracks_[track] = std::move(entry);
  return tracks_[track].get();
}

TrackEntry* AnimationTracks::GetCurrent(int track) const {
  if (track < 0 || track >= static_cast<int>(tracks_.size())) return nullptr;
  return tracks_[track].get();
}

void AnimationTracks::ClearTrack(int track) {
  if (track >= 0 && track < static_cast<int>(tracks_.size())) tracks_[track].reset();
}

void AnimationTracks::ClearTracks() {
  tracks_.clear();
}

void AnimationTracks::Advance(const std::shared_ptr<TrackEntry>& entry, float delta,
                              std::vector<Notice>& notices) {
  if (entry->completed || !(delta > 0)) return;
  const SkeletonAnimation& animation = *entry->animation;
  const float duration = animation.duration;
  auto raise_events = [&](float from, float to, bool include_end) {
    for (const EventKey& key : animation.events) {
      if (key.time < from) continue;
      if (key.time > to || (key.time == to && !include_end)) break;
      const EventData& event = data_->events()[key.event];
      notices.push_back(
          {entry, false, {event.name, key.int_value, key.float_value, key.string_value, key.time}});
    }
  };
  float from = entry->time;
  const float to = from + delta;
  entry->time = to;
  if (!entry->loop) {
    const bool ends = to >= duration;
    raise_events(from, std::min(to, duration), ends);
    if (ends) {
      entry->completed = true;
      notices.push_back({entry, true, {}});
    }
    return;
  }
  if (!(duration > 0)) {
    notices.push_back({entry, true, {}});
    return;
  }
  // Kept rather than recomputed from the time, so rounding cannot count a loop twice.
  float& cycle = entry->loop_start;
  for (int loops = 0; from < to; ++loops) {
    if (loops == kMaxLoopsPerUpdate) {
      cycle = to - std::fmod(to - cycle, duration);
      return;
    }
    const float cycle_end = cycle + duration;
    const bool wraps = to >= cycle_end;
    raise_events(from - cycle, std::min(to, cycle_end) - cycle, wraps);
    if (!wraps) break;
    notices.push_back({entry, true, {}});
    cycle = cycle_end;
    from = cycle_end;
  }
}

void AnimationTracks::Update(float delta_seconds) {
  std::vector<Notice> notices;
  const float scaled = delta_seconds * time_scale;
  for (const auto& entry : tracks_) {
    if (!entry) continue;
    const float delta = scaled * entry->time_scale;
    if (entry->mixing_from) {
      entry->mixing_from->time += delta;  // fading out: it keeps moving but reports nothing
      entry->mix_time += delta;
      if (entry->mix_time >= entry->mix_duration) entry->mixing_from.reset();
    }
    Advance(entry, delta, notices);
  }
  if (notices.empty()) return;
  // Copies, so that a listener may add or remove listeners.
  const auto complete_listeners = complete_listeners_;
  const auto event_listeners = event_listeners_;
  for (const Notice& notice : notices) {
    if (notice.complete) {
      for (const auto& [id, listener] : complete_listeners) listener(*notice.entry);
    } else {
      for (const auto& [id, listener] : event_listeners) listener(*notice.entry, notice.event);
    }
  }
}

void AnimationTracks::Apply(Skeleton& skeleton) const {
  skeleton.SetToSetupPose();
  for (const auto& entry : tracks_) {
    if (!entry) continue;
    float alpha = 1;
    if (entry->mixing_from) {
      ApplyAnimation(*entry->mixing_from->animation, AnimationTime(*entry->mixing_from), 1,
                     skeleton);
      alpha = std::clamp(entry->mix_time / entry->mix_duration, 0.0f, 1.0f);
    }
    ApplyAnimation(*entry->animation, AnimationTime(*entry), alpha, skeleton);
  }
}

int AnimationTracks::AddCompleteListener(CompleteListener listener) {
  complete_listeners_.emplace_back(next_listener_, std::move(listener));
  return next_listener_++;
}

int AnimationTracks::AddEventListener(EventListener listener) {
  event_listeners_.emplace_back(next_listener_, std::move(listener));
  return next_listener_++;
}

void AnimationTracks::RemoveListener(int id) {
  std::erase_if(complete_listeners_, [id](const auto& l) { return l.first == id; });
  std::erase_if(event_listeners_, [id](const auto& l) { return l.first == id; });
}

}  // namespace engine
