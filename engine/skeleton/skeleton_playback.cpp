#include "engine/skeleton/skeleton_playback.h"

#include <algorithm>
#include <vector>

#include "engine/skeleton/skeleton_image.h"
#include "engine/skeleton/skeleton_renderer.h"

namespace engine {
namespace {

std::vector<SkeletonPlayback*>& Registered() {
  static std::vector<SkeletonPlayback*> playbacks;
  return playbacks;
}

}  // namespace

SkeletonPlayback::SkeletonPlayback(const SkeletonPlayback& other, std::function<bool()> live)
    : starting_animation(other.starting_animation),
      starting_loop(other.starting_loop),
      frozen(other.frozen),
      time_scale(other.time_scale),
      live_(std::move(live)) {
  set_data(other.data_);
}

SkeletonPlayback::~SkeletonPlayback() {
  Unregister();
}

void SkeletonPlayback::set_data(std::shared_ptr<const SkeletonData> data) {
  data_ = std::move(data);
  skeleton_.reset();
  tracks_.reset();
  if (!data_) return;
  skeleton_ = std::make_unique<Skeleton>(data_);
  tracks_ = std::make_unique<AnimationTracks>(data_);
  if (!starting_animation.empty()) tracks_->SetAnimation(0, starting_animation, starting_loop);
  Pose();
}

void SkeletonPlayback::Advance(float delta_seconds) {
  if (!tracks_ || frozen) return;
  tracks_->Update(delta_seconds * time_scale);
  // A listener may have set other data meanwhile.
  if (tracks_) Pose();
}

void SkeletonPlayback::Pose() {
  tracks_->Apply(*skeleton_);
  skeleton_->UpdateWorldTransforms();
}

void SkeletonPlayback::Register() {
  if (registered_) return;
  Registered().push_back(this);
  registered_ = true;
}

void SkeletonPlayback::Unregister() {
  if (!registered_) return;
  std::erase(Registered(), this);
  registered_ = false;
}

void SkeletonPlayback::AdvanceAll(float delta_seconds) {
  // A copy: listeners may create and destroy skeleton components. One destroyed meanwhile has
  // left the registry and is skipped.
  const std::vector<SkeletonPlayback*> playbacks = Registered();
  for (SkeletonPlayback* playback : playbacks) {
    if (std::find(Registered().begin(), Registered().end(), playback) == Registered().end())
      continue;
    if (playback->live_ && playback->live_()) playback->Advance(delta_seconds);
  }
}

SkeletonPlayback* SkeletonPlaybackOf(Component* component) {
  if (auto* image = dynamic_cast<SkeletonImage*>(component)) return &image->playback();
  if (auto* renderer = dynamic_cast<SkeletonRenderer*>(component)) return &renderer->playback();
  return nullptr;
}

}  // namespace engine
