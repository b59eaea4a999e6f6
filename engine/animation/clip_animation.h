#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/clip_playhead.h"
#include "engine/component.h"

namespace engine {

// A clip of a ClipAnimation under its name, with the speed and wrap mode it plays with.
class ClipState {
 public:
  ClipState(std::string name, std::shared_ptr<const AnimationClip> clip);

  const std::string& name() const { return name_; }
  const std::shared_ptr<const AnimationClip>& clip() const { return playhead_.clip(); }
  double length() const { return playhead_.length(); }

  float speed = 1;  // clip seconds per second; 0 holds the pose
  ClipWrap wrap_mode() const { return playhead_.wrap_mode(); }
  void set_wrap_mode(ClipWrap mode) { playhead_.set_wrap_mode(mode); }

  bool playing() const { return playing_; }
  // Seconds played (growing past the end while looping) and the same in lengths of the clip.
  double time() const { return playhead_.time(); }
  void set_time(double seconds) { playhead_.set_time(seconds); }
  double normalized_time() const { return playhead_.normalized_time(); }

 private:
  friend class ClipAnimation;
  std::string name_;
  ClipPlayhead playhead_;
  bool playing_ = false;
};

// Plays named clips on its object: one at a time, posing the object and its descendants by the
// clips' curve paths and raising the clips' events as named-method messages to the object's
// components. With `play_automatically` the default clip starts before the first frame (unless
// something was played already). A glTF model's animations arrive as its clips.
class ClipAnimation : public Copyable<ClipAnimation, Behaviour> {
 public:
  ClipAnimation() = default;
  ClipAnimation(const ClipAnimation& other);

  // Adds the clip under `name` (the clip's own name when empty), replacing a clip of that name;
  // the first clip added becomes the default when there is none.
  ClipState* AddClip(std::shared_ptr<const AnimationClip> clip, std::string name = {});
  ClipState* GetState(std::string_view name) const;
  const std::vector<std::shared_ptr<ClipState>>& states() const { return states_; }

  std::string default_clip;
  bool play_automatically = true;

  // Plays the default clip from its start, stopping any other; false, with a warning, when there
  // is none.
  bool Play();
  // Plays the named clip from its start, stopping any other; false, with a warning naming the
  // clip and the object, when it has no clip of that name.
  bool Play(std::string_view name);
  void Stop();
  // Stops the named clip; a name that is not one of its clips is warned about.
  void Stop(std::string_view name);
  bool IsPlaying() const;
  bool IsPlaying(std::string_view name) const;

 protected:
  void OnFirstFrame() override;
  void OnFrame() override;

 private:
  ClipState* Find(std::string_view name, std::string_view action) const;
  void Advance(ClipState& state, double seconds);

  std::vector<std::shared_ptr<ClipState>> states_;
  bool played_ = false;  // Play ran, so the first frame does not start the default clip
};

}  // namespace engine
