#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/skeleton/skeleton_data.h"

namespace engine {

class Skeleton;

// One animation playing on a track.
struct TrackEntry {
  int track = 0;
  const SkeletonAnimation* animation = nullptr;
  bool loop = false;
  float time = 0;        // seconds since it started, times its time scale
  float time_scale = 1;  // on top of the tracks' own
  // Seconds over which it fades in over what the track played before; the earlier entry keeps
  // playing underneath until then.
  float mix_duration = 0;
  float mix_time = 0;
  std::shared_ptr<TrackEntry> mixing_from;
  bool completed = false;  // a non-looping entry that reached its end
  float loop_start = 0;    // `time` at which the current loop began

  const std::string& name() const { return animation->name; }
};

// A user event raised by an animation's event key.
struct SkeletonEvent {
  std::string name;
  int int_value = 0;
  float float_value = 0;
  std::string string_value;
  float time = 0;  // in the animation
};

// The animations playing on a skeleton, one per track. Each frame Update advances every track
// and reports what happened; Apply poses the skeleton from its setup pose, tracks in index
// order, so a higher track overrides the values its animation keys. A looping entry completes
// at every end of its loop, a non-looping one once at its end, after which it holds its last
// pose. Event keys are raised once each time the play passes them. Listeners run after the whole
// update, in the order things happened; they may set animations.
class AnimationTracks {
 public:
  using CompleteListener = std::function<void(const TrackEntry&)>;
  using EventListener = std::function<void(const TrackEntry&, const SkeletonEvent&)>;

  explicit AnimationTracks(std::shared_ptr<const SkeletonData> data);

  // Replaces what the track plays with the named animation from its start, fading in over
  // `default_mix` seconds. An unknown name logs an error naming the skeleton and the
  // animation, changes nothing and returns nullptr.
  TrackEntry* SetAnimation(int track, std::string_view name, bool loop);
  TrackEntry* GetCurrent(int track) const;
  void ClearTrack(int track);
  void ClearTracks();

  void Update(float delta_seconds);
  void Apply(Skeleton& skeleton) const;

  // Listeners stay until removed by the id they were given.
  int AddCompleteListener(CompleteListener listener);
  int AddEventListener(EventListener listener);
  void RemoveListener(int id);

  float time_scale = 1;
  float default_mix = 0;

 private:
  struct Notice {
    std::shared_ptr<TrackEntry> entry;
    bool complete = false;
    SkeletonEvent event;
  };
  void Advance(const std::shared_ptr<TrackEntry>& entry, float delta, std::vector<Notice>& notices);

  std::shared_ptr<const SkeletonData> data_;
  std::vector<std::shared_ptr<TrackEntry>> tracks_;
  std::vector<std::pair<int, CompleteListener>> complete_listeners_;
  std::vector<std::pair<int, EventListener>> event_listeners_;
  int next_listener_ = 1;
};

}  // namespace engine
