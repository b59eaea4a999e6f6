#include "engine/animation/state_machine.h"

#include <cmath>
#include <utility>

#include "engine/animation/clip_animation.h"
#include "engine/bundle/animator_controller_asset.h"
#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/world.h"

namespace engine {
namespace {

using Condition = AnimatorControllerAsset::Condition;

const char* KindName(int kind) {
  static const char* const kNames[] = {"float", "int", "bool", "trigger"};
  return kNames[kind];
}

bool Holds(const Condition& condition, double value) {
  switch (condition.mode) {
    case Condition::Mode::If:
      return value != 0;
    case Condition::Mode::IfNot:
      return value == 0;
    case Condition::Mode::Greater:
      return value > condition.threshold;
    case Condition::Mode::Less:
      return value < condition.threshold;
    case Condition::Mode::Equals:
      return value == condition.threshold;
    case Condition::Mode::NotEqual:
      return value != condition.threshold;
  }
  return false;
}

}  // namespace

std::int32_t AnimationStateMachine::StateHash(std::string_view name) {
  std::uint32_t hash = 2166136261u;
  for (unsigned char c : name) hash = (hash ^ c) * 16777619u;
  return static_cast<std::int32_t>(hash);
}

std::string AnimationStateMachine::Owner() const {
  return "animation state machine on " +
         (scene_object() && !destroyed() ? scene_object()->name() : std::string("?"));
}

void AnimationStateMachine::set_controller(
    std::shared_ptr<const AnimatorControllerAsset> controller) {
  controller_ = std::move(controller);
  parameters_.clear();
  current_ = -1;
  playhead_.Start(nullptr, ClipWrap::Once);
  if (!controller_) return;
  for (const auto& parameter : controller_->parameters())
    parameters_.push_back(
        {parameter.name, static_cast<Kind>(parameter.type), parameter.default_value});
  Enter(StateIndex(controller_->default_state()), 0);
}

void AnimationStateMachine::AddClip(std::shared_ptr<const AnimationClip> clip) {
  if (!clip) return;
  for (auto& existing : clips_)
    if (existing->name == clip->name) {
      existing = std::move(clip);
      return;
    }
  clips_.push_back(std::move(clip));
}

const AnimationStateMachine::Parameter* AnimationStateMachine::Find(std::string_view name,
                                                                    std::string_view action) const {
  for (const Parameter& parameter : parameters_)
    if (parameter.name == name) return &parameter;
  Log::Warning(Owner() + ": cannot " + std::string(action) + " the parameter '" +
               std::string(name) + "', it has no parameter of that name");
  return nullptr;
}

AnimationStateMachine::Parameter* AnimationStateMachine::Find(std::string_view name,
                                                              std::string_view action) {
  return const_cast<Parameter*>(std::as_const(*this).Find(name, action));
}

AnimationStateMachine::Parameter* AnimationStateMachine::FindOfKind(std::string_view name,
                                                                    std::string_view action,
                                                                    bool numeric) {
  Parameter* parameter = Find(name, action);
  if (!parameter) return nullptr;
  const bool is_numeric = parameter->kind == Kind::Float || parameter->kind == Kind::Int;
  if (is_numeric != numeric) {
    Log::Warning(Owner() + ": cannot " + std::string(action) + " the parameter '" +
                 std::string(name) + "', it is a " + KindName(static_cast<int>(parameter->kind)));
    return nullptr;
  }
  return parameter;
}

bool AnimationStateMachine::SetFloat(std::string_view name, float value) {
  Parameter* parameter = FindOfKind(name, "set as a float", true);
  if (parameter) parameter->value = parameter->kind == Kind::Int ? std::trunc(value) : value;
  return parameter != nullptr;
}

bool AnimationStateMachine::SetInteger(std::string_view name, int value) {
  Parameter* parameter = FindOfKind(name, "set as an integer", true);
  if (parameter) parameter->value = value;
  return parameter != nullptr;
}

bool AnimationStateMachine::SetBool(std::string_view name, bool value) {
  Parameter* parameter = FindOfKind(name, "set as a bool", false);
  if (parameter) parameter->value = value ? 1 : 0;
  return parameter != nullptr;
}

bool AnimationStateMachine::SetTrigger(std::string_view name) {
  Parameter* parameter = FindOfKind(name, "set as a trigger", false);
  if (parameter) parameter->value = 1;
  return parameter != nullptr;
}

bool AnimationStateMachine::ResetTrigger(std::string_view name) {
  Parameter* parameter = FindOfKind(name, "reset as a trigger", false);
  if (parameter) parameter->value = 0;
  return parameter != nullptr;
}

float AnimationStateMachine::GetFloat(std::string_view name) const {
  const Parameter* parameter = Find(name, "read");
  return parameter ? static_cast<float>(parameter->value) : 0.0f;
}

int AnimationStateMachine::GetInteger(std::string_view name) const {
  const Parameter* parameter = Find(name, "read");
  return parameter ? static_cast<int>(parameter->value) : 0;
}

bool AnimationStateMachine::GetBool(std::string_view name) const {
  const Parameter* parameter = Find(name, "read");
  return parameter && parameter->value != 0;
}

bool AnimationStateMachine::HasParameter(std::string_view name) const {
  for (const Parameter& parameter : parameters_)
    if (parameter.name == name) return true;
  return false;
}

int AnimationStateMachine::StateIndex(std::string_view name) const {
  if (!controller_) return -1;
  const auto& states = controller_->states();
  for (std::size_t i = 0; i < states.size(); ++i)
    if (states[i].name == name) return static_cast<int>(i);
  return -1;
}

bool AnimationStateMachine::Play(std::string_view state, double normalized_time) {
  const int index = StateIndex(state);
  if (index < 0) {
    Log::Warning(Owner() + ": cannot play the state '" + std::string(state) +
                 "', its controller has no state of that name");
    return false;
  }
  Enter(index, normalized_time);
  return true;
}

std::shared_ptr<const AnimationClip> AnimationStateMachine::ClipOf(int state) const {
  const std::string& name = controller_->states()[state].clip;
  if (name.empty()) return nullptr;
  for (const auto& clip : clips_)
    if (clip->name == name) return clip;
  if (auto clip = controller_->FindClip(name)) return clip;
  if (scene_object() && !destroyed())
    if (auto* clips = scene_object()->GetComponent<ClipAnimation>())
      if (ClipState* found = clips->GetState(name)) return found->clip();
  Log::Warning(Owner() + ": the state '" + controller_->states()[state].name +
               "' plays the clip '" + name + "', which was not found");
  return nullptr;
}

void AnimationStateMachine::Enter(int state, double normalized_time) {
  current_ = state;
  ++entries_;
  if (state < 0) {
    playhead_.Start(nullptr, ClipWrap::Once);
    return;
  }
  const bool loop = controller_->states()[state].loop;
  playhead_.Start(ClipOf(state), loop ? ClipWrap::Loop : ClipWrap::ClampForever);
  if (normalized_time > 0) playhead_.set_time(normalized_time * playhead_.length());
}

AnimationStateInfo AnimationStateMachine::CurrentStateInfo(int layer) const {
  if (layer != 0) {
    Log::Warning(Owner() + ": there is no layer " + std::to_string(layer) + ", only layer 0");
    return {};
  }
  if (!controller_ || current_ < 0) return {};
  const auto& state = controller_->states()[current_];
  return {state.name,         StateHash(state.name),           playhead_.normalized_time(),
          playhead_.length(), static_cast<float>(state.speed), state.loop};
}

bool AnimationStateMachine::TakeTransition() {
  auto holds = [&](const AnimatorControllerAsset::Transition& transition) {
    // The tolerance lets frame steps that add up to the exit time reach it.
    if (transition.exit_time && playhead_.normalized_time() + 1e-9 < *transition.exit_time)
      return false;
    for (const Condition& condition : transition.conditions) {
      const Parameter* parameter = Find(condition.parameter, "test");
      if (!parameter || !Holds(condition, parameter->value)) return false;
    }
    return true;
  };
  auto take = [&](const AnimatorControllerAsset::Transition& transition) {
    for (const Condition& condition : transition.conditions)
      if (Parameter* parameter = Find(condition.parameter, "use");
          parameter && parameter->kind == Kind::Trigger)
        parameter->value = 0;
    Enter(StateIndex(transition.to), 0);
  };
  for (const auto& transition : controller_->any_state_transitions())
    if (holds(transition)) {
      take(transition);
      return true;
    }
  for (const auto& transition : controller_->states()[current_].transitions)
    if (holds(transition)) {
      take(transition);
      return true;
    }
  return false;
}

void AnimationStateMachine::OnCreate() {
  if (controller_ && current_ < 0) Enter(StateIndex(controller_->default_state()), 0);
}

void AnimationStateMachine::OnCloned() {
  if (controller_) Enter(StateIndex(controller_->default_state()), 0);
}

void AnimationStateMachine::OnEnable() {
  if (restart_on_enable_ && controller_) Enter(StateIndex(controller_->default_state()), 0);
  restart_on_enable_ = false;
}

void AnimationStateMachine::OnDisable() {
  restart_on_enable_ = true;
}

void AnimationStateMachine::OnFrame() {
  if (!controller_ || current_ < 0) return;
  // Held for the frame: a receiver may change the controller, or end the scene.
  const auto keep = shared_from_this();
  const auto controller = controller_;
  const double step =
      World::Get().clock().delta_time() * speed * controller->states()[current_].speed;
  const int entries = entries_;
  bool interrupted = false;
  playhead_.Advance(step, [&](const AnimationEvent& event) {
    scene_object()->SendNamedMessage(event.method, event.parameter);
    interrupted = !active_and_enabled() || controller_ != controller || entries_ != entries;
    return !interrupted;
  });
  if (interrupted || !controller_ || current_ < 0) return;
  playhead_.Sample(scene_object()->transform());
  if (TakeTransition()) playhead_.Sample(scene_object()->transform());
}

}  // namespace engine
