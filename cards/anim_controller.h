#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/script_host.h"
#include "engine/animation/state_machine.h"
#include "engine/component.h"
#include "engine/object.h"
#include "engine/tween/tweens.h"

namespace engine {
class SkeletonPlayback;
}

namespace cards {

// Plays one effect on its object — a skeleton's starting animation, the current state of an
// animation state machine, or simply a timed display — a number of times or endlessly, hides
// the object when the last repetition ends and calls `callback` with the object's name.
class AnimController : public engine::Copyable<AnimController, engine::Behaviour> {
 public:
  AnimController() = default;
  // A copy of a whole object plays the copies of the skeleton and the animator that the
  // original's lie at the same place below it (see OnCloned).
  AnimController(const AnimController& other);

  engine::Ref<engine::AnimationStateMachine> animator;
  // A SkeletonImage or a SkeletonRenderer; it takes precedence over `animator`.
  engine::Ref<engine::Component> skeleton;
  float animPlayTime = 0;  // > 0: one play lasts this long and ends by timer
  bool isAutoHide = true;
  std::shared_ptr<core::ScriptFunction> callback;
  int32_t count = 1;  // repetitions left; -1 endless
  bool bAnimInit = false;

  void setAnimCallback(std::shared_ptr<core::ScriptFunction> cb) { callback = std::move(cb); }
  void play(const std::string& animName, std::shared_ptr<core::ScriptFunction> cb);
  void play(std::shared_ptr<core::ScriptFunction> cb);
  void play(int32_t times);
  void pause();
  void resume();
  void stop();

  // Throws std::invalid_argument for a component that is not a skeleton.
  void set_skeleton(engine::Component* component);

 protected:
  void OnFrame() override;
  void OnCloned() override;
  void OnDestroy() override;

 private:
  engine::SkeletonPlayback* Playback() const;
  void AttachCompletionListener();
  void OnSkeletonComplete();
  void OnTimerEnd();
  void CheckAnimator();
  // Deactivates and activates the object, which starts the animator's state over.
  void Restart();
  void Hide();
  void Callback();

  engine::Tween timer_;
  // Where the original's skeleton and animator were below its object, for a copy.
  std::optional<std::string> skeleton_path_;
  std::optional<std::string> animator_path_;
};

}  // namespace cards
