#include "cards/anim_controller.h"

#include <optional>
#include <stdexcept>
#include <utility>

#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/skeleton/skeleton_playback.h"
#include "engine/transform.h"

namespace cards {
namespace {

// The path of `target` below `root` ("" for root itself), or nullopt when it is elsewhere.
std::optional<std::string> PathBelow(const engine::SceneObject& root,
                                     const engine::SceneObject& target) {
  std::string path;
  for (const engine::Transform* at = &target.transform(); at; at = at->parent()) {
    if (at == &root.transform()) return path;
    path = path.empty() ? at->scene_object()->name() : at->scene_object()->name() + "/" + path;
  }
  return std::nullopt;
}

// Where a copy finds the counterpart of `component`: its path below `root`, or nullopt (the
// copy keeps the original's component).
std::optional<std::string> CounterpartPath(const engine::SceneObject* root,
                                           const engine::Component* component) {
  if (!root || !component || !component->scene_object()) return std::nullopt;
  return PathBelow(*root, *component->scene_object());
}

engine::SceneObject* At(engine::SceneObject& root, const std::string& path) {
  if (path.empty()) return &root;
  engine::Transform* found = root.transform().Find(path);
  return found ? found->scene_object() : nullptr;
}

}  // namespace

AnimController::AnimController(const AnimController& other)
    : Copyable(other),
      animator(other.animator),
      skeleton(other.skeleton),
      animPlayTime(other.animPlayTime),
      isAutoHide(other.isAutoHide),
      callback(other.callback),
      count(other.count),
      skeleton_path_(CounterpartPath(other.scene_object(), other.skeleton.get())),
      animator_path_(CounterpartPath(other.scene_object(), other.animator.get())) {}

void AnimController::OnCloned() {
  // The references still name the original's components; take the copy's own.
  if (skeleton_path_)
    if (engine::SceneObject* object = At(*scene_object(), *skeleton_path_)) {
      skeleton = nullptr;
      for (const auto& component : object->components())
        if (engine::SkeletonPlaybackOf(component.get())) {
          skeleton = component.get();
          break;
        }
    }
  if (animator_path_)
    if (engine::SceneObject* object = At(*scene_object(), *animator_path_))
      animator = object->GetComponent<engine::AnimationStateMachine>();
}

void AnimController::OnDestroy() {
  timer_.Kill();
  callback.reset();
}

void AnimController::set_skeleton(engine::Component* component) {
  if (component && !engine::SkeletonPlaybackOf(component))
    throw std::invalid_argument("AnimController.skeleton: the component on " +
                                component->scene_object()->name() +
                                " is not a SkeletonImage or a SkeletonRenderer");
  skeleton = component;
}

engine::SkeletonPlayback* AnimController::Playback() const {
  return engine::SkeletonPlaybackOf(skeleton.get());
}

void AnimController::play(const std::string& animName, std::shared_ptr<core::ScriptFunction> cb) {
  if (engine::SkeletonPlayback* playback = Playback())
    playback->starting_animation = animName;
  else if (engine::AnimationStateMachine* machine = animator.get())
    machine->SetTrigger(animName);
  callback = std::move(cb);
  play(1);
}

void AnimController::play(std::shared_ptr<core::ScriptFunction> cb) {
  callback = std::move(cb);
  play(1);
}

void AnimController::play(int32_t times) {
  scene_object()->SetActive(true);
  if (!bAnimInit) {
    AttachCompletionListener();
    bAnimInit = true;
  }
  count = times;
  if (engine::SkeletonPlayback* playback = Playback()) {
    playback->starting_loop = times == -1;
    if (engine::AnimationTracks* tracks = playback->tracks())
      tracks->SetAnimation(0, playback->starting_animation, playback->starting_loop);
  }
  // A new play replaces the timer of the one before, which would otherwise end it early.
  timer_.Kill();
  if (times == 1 && animPlayTime > 0) {
    // A move of the object to where it is: nothing moves, and the object's tween calls pause it.
    engine::Transform& self = transform();
    const engine::Ref<AnimController> alive(this);
    timer_ = engine::Tweens::Get()
                 .LocalMove(self, self.local_position(), animPlayTime)
                 .OnComplete([alive] {
                   if (alive) alive->OnTimerEnd();
                 });
  }
}

void AnimController::AttachCompletionListener() {
  engine::SkeletonPlayback* playback = Playback();
  if (animPlayTime != 0 || !playback || !playback->tracks()) return;
  const engine::Ref<AnimController> alive(this);
  playback->tracks()->AddCompleteListener([alive](const engine::TrackEntry&) {
    if (alive) alive->OnSkeletonComplete();
  });
}

void AnimController::OnSkeletonComplete() {
  engine::SkeletonPlayback* playback = Playback();
  if (playback && playback->starting_loop) {
    Callback();
    return;
  }
  if (count >= 1) --count;
  if (count == -1) {
    Callback();
  } else if (count == 0) {
    if (isAutoHide) {
      engine::Log::Info("spineState.Complete end");
      Hide();
    }
    Callback();
  } else if (count >= 1 && playback && playback->tracks()) {
    // Repetitions remain: the animation plays again from its start.
    playback->tracks()->SetAnimation(0, playback->starting_animation, playback->starting_loop);
  }
}

void AnimController::OnTimerEnd() {
  // Set to 0 meanwhile: the skeleton's completions decide the end instead.
  if (animPlayTime <= 0) return;
  Hide();
  Callback();
}

void AnimController::pause() {
  if (engine::SkeletonPlayback* playback = Playback())
    playback->frozen = true;
  else if (engine::AnimationStateMachine* machine = animator.get())
    machine->speed = 0;
  if (animPlayTime > 0) engine::Tweens::Get().Pause(transform());
}

void AnimController::resume() {
  if (engine::SkeletonPlayback* playback = Playback())
    playback->frozen = false;
  else if (engine::AnimationStateMachine* machine = animator.get())
    machine->speed = 1;
  if (animPlayTime > 0) engine::Tweens::Get().Resume(transform());
}

void AnimController::stop() {
  // The effect has ended: its timer must not end it a second time.
  timer_.Kill();
  Hide();
  count = 0;
  Callback();
}

void AnimController::OnFrame() {
  if (animator && !(animPlayTime > 0)) CheckAnimator();
}

void AnimController::CheckAnimator() {
  const engine::AnimationStateInfo state = animator->CurrentStateInfo(0);
  if (state.normalized_time < 1) return;
  if (state.loop) {
    Callback();
  } else if (count >= 1) {
    --count;
    if (count >= 1) {
      Restart();
    } else {
      if (isAutoHide) Hide();
      Callback();
    }
  } else if (count == -1) {
    Restart();
    Callback();
  } else if (count == 0) {
    if (isAutoHide) Hide();
    Callback();
  }
}

void AnimController::Restart() {
  scene_object()->SetActive(false);
  scene_object()->SetActive(true);
}

void AnimController::Hide() {
  scene_object()->SetActive(false);
}

void AnimController::Callback() {
  if (!callback) return;
  // The function may replace itself: it stays alive until it returns.
  const auto keep = callback;
  keep->Call({scene_object()->name()});
}

}  // namespace cards
