#include "engine/animation/clip_animation.h"

#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/world.h"

namespace engine {

ClipState::ClipState(std::string name, std::shared_ptr<const AnimationClip> clip)
    : name_(std::move(name)) {
  const ClipWrap wrap = clip ? clip->wrap_mode : ClipWrap::Once;
  playhead_.Start(std::move(clip), wrap);
}

ClipAnimation::ClipAnimation(const ClipAnimation& other)
    : Copyable<ClipAnimation, Behaviour>(other),
      default_clip(other.default_clip),
      play_automatically(other.play_automatically) {
  for (const auto& state : other.states_) {
    auto copy = std::make_shared<ClipState>(state->name(), state->clip());
    copy->speed = state->speed;
    copy->set_wrap_mode(state->wrap_mode());
    states_.push_back(std::move(copy));
  }
}

ClipState* ClipAnimation::AddClip(std::shared_ptr<const AnimationClip> clip, std::string name) {
  if (!clip) return nullptr;
  if (name.empty()) name = clip->name;
  auto state = std::make_shared<ClipState>(name, std::move(clip));
  if (default_clip.empty()) default_clip = name;
  for (auto& existing : states_)
    if (existing->name() == name) return (existing = std::move(state)).get();
  states_.push_back(std::move(state));
  return states_.back().get();
}

ClipState* ClipAnimation::GetState(std::string_view name) const {
  for (const auto& state : states_)
    if (state->name() == name) return state.get();
  return nullptr;
}

ClipState* ClipAnimation::Find(std::string_view name, std::string_view action) const {
  ClipState* state = GetState(name);
  if (!state) {
    const std::string owner = scene_object() ? scene_object()->name() : std::string("?");
    Log::Warning("clip animation on " + owner + ": cannot " + std::string(action) + " the clip '" +
                 std::string(name) + "', it has no clip of that name");
  }
  return state;
}

bool ClipAnimation::Play() {
  if (default_clip.empty()) {
    Log::Warning("clip animation on " + scene_object()->name() + " has no default clip to play");
    return false;
  }
  return Play(default_clip);
}

bool ClipAnimation::Play(std::string_view name) {
  ClipState* state = Find(name, "play");
  if (!state) return false;
  played_ = true;
  for (auto& other : states_) other->playing_ = false;
  state->playhead_.Rewind();
  state->playing_ = true;
  return true;
}

void ClipAnimation::Stop() {
  for (auto& state : states_) state->playing_ = false;
}

void ClipAnimation::Stop(std::string_view name) {
  if (ClipState* state = Find(name, "stop")) state->playing_ = false;
}

bool ClipAnimation::IsPlaying() const {
  for (const auto& state : states_)
    if (state->playing_) return true;
  return false;
}

bool ClipAnimation::IsPlaying(std::string_view name) const {
  const ClipState* state = GetState(name);
  return state && state->playing_;
}

void ClipAnimation::OnFirstFrame() {
  if (play_automatically && !played_ && !default_clip.empty()) Play();
}

void ClipAnimation::OnFrame() {
  const double step = World::Get().clock().delta_time();
  for (std::size_t i = 0; i < states_.size(); ++i)
    if (states_[i]->playing_) {
      // Held for the frame: a receiver may replace the clip or end the scene.
      const auto state = states_[i];
      Advance(*state, step * state->speed);
      return;
    }
}

void ClipAnimation::Advance(ClipState& state, double seconds) {
  const auto keep = shared_from_this();
  SceneObject* object = scene_object();
  state.playhead_.Advance(seconds, [&](const AnimationEvent& event) {
    object->SendNamedMessage(event.method, event.parameter);
    return state.playing_ && active_and_enabled() && !destroyed();
  });
  if (!state.playing_ || destroyed()) return;
  state.playhead_.Sample(object->transform());
  if (state.playhead_.ended()) state.playing_ = false;
}

}  // namespace engine
