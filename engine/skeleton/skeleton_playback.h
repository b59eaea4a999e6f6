#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "engine/skeleton/animation_tracks.h"
#include "engine/skeleton/skeleton.h"

namespace engine {

class Component;

// What both skeleton components share: the data, the posed skeleton, its tracks, the starting
// animation and loop flag, freezing and a time scale. A component's playback advances once a
// frame with the frame's time (after tweens) while its object is active; a frozen one keeps its
// pose and raises nothing. Copies share the data and start afresh.
class SkeletonPlayback {
 public:
  // `live` says whether the owner takes part in the frame's advance now (its object active,
  // the component enabled).
  explicit SkeletonPlayback(std::function<bool()> live) : live_(std::move(live)) {}
  SkeletonPlayback(const SkeletonPlayback& other, std::function<bool()> live);
  SkeletonPlayback(const SkeletonPlayback&) = delete;
  SkeletonPlayback& operator=(const SkeletonPlayback&) = delete;
  ~SkeletonPlayback();

  // The animation set on track 0 when the data is set, looping when `starting_loop`; empty for
  // none. Changing them later changes nothing until the data is set again.
  std::string starting_animation;
  bool starting_loop = false;
  bool frozen = false;
  float time_scale = 1;

  // Builds a new posed skeleton and tracks for `data` (nullptr: none) and starts the starting
  // animation. A starting animation the data lacks is logged and nothing plays.
  void set_data(std::shared_ptr<const SkeletonData> data);
  const std::shared_ptr<const SkeletonData>& data() const { return data_; }
  // nullptr until data is set.
  Skeleton* skeleton() const { return skeleton_.get(); }
  AnimationTracks* tracks() const { return tracks_.get(); }

  // Advances the tracks by `delta_seconds` times the time scale (unless frozen) and poses the
  // skeleton.
  void Advance(float delta_seconds);

  // Starts and stops taking part in the frame's advance (the components' creation and destroy).
  void Register();
  void Unregister();
  // Advances every registered playback that is live, in registration order.
  static void AdvanceAll(float delta_seconds);

 private:
  void Pose();

  std::function<bool()> live_;
  std::shared_ptr<const SkeletonData> data_;
  std::unique_ptr<Skeleton> skeleton_;
  std::unique_ptr<AnimationTracks> tracks_;
  bool registered_ = false;
};

// The playback of a skeleton component (a SkeletonImage or a SkeletonRenderer), or nullptr for
// any other component and for nullptr.
SkeletonPlayback* SkeletonPlaybackOf(Component* component);

}  // namespace engine
