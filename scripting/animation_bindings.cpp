// What the scripts touch of animation, under the module "Engine": clip animations and their
// clip states, animation state machines and what their layer plays.
#include <memory>
#include <string>

#include "engine/animation/clip_animation.h"
#include "engine/animation/state_machine.h"
#include "engine/bundle/animator_controller_asset.h"
#include "scripting/bind/area.h"

namespace scripting::bind {
template <>
struct IsValueType<engine::AnimationStateInfo> : std::true_type {};
}  // namespace scripting::bind

namespace {

using namespace scripting::bind;
using engine::AnimationStateInfo;
using engine::AnimationStateMachine;
using engine::ClipAnimation;
using engine::ClipState;

constexpr const char* kEngine = "Engine";

std::shared_ptr<ClipState> StateNamed(const ClipAnimation& animation, const std::string& name) {
  for (const auto& state : animation.states())
    if (state->name() == name) return state;
  return nullptr;
}

void BindClipAnimation(Registry& registry) {
  registry.Class<ClipState>("ClipState", kEngine)
      .Property("name", [](const ClipState& s) { return s.name(); })
      .Property("length", &ClipState::length)
      .Property("isPlaying", &ClipState::playing)
      .Field("speed", &ClipState::speed)
      .Property("time", &ClipState::time, &ClipState::set_time)
      .Property("normalizedTime", &ClipState::normalized_time)
      .Property(
          "wrapMode",
          [](const ClipState& s) { return std::string(engine::ClipWrapName(s.wrap_mode())); },
          [](ClipState& s, const std::string& name) {
            const auto mode = engine::ClipWrapFromName(name);
            if (!mode)
              throw std::invalid_argument("wrap mode '" + name +
                                          "' is not once, loop, pingPong or clampForever");
            s.set_wrap_mode(*mode);
          })
      .Doc(
          "A clip of a ClipAnimation under its name: speed (clip seconds per second), wrapMode "
          "(\"once\", \"loop\", \"pingPong\", \"clampForever\"), time in seconds played and "
          "normalizedTime in lengths of the clip (both growing past the end while looping).");

  registry.Class<ClipAnimation, engine::Behaviour>("ClipAnimation", kEngine)
      .Addable()
      .Method("Play", [](ClipAnimation& a) { return a.Play(); })
      .Method("Play", [](ClipAnimation& a, const std::string& name) { return a.Play(name); },
              {"name"})
      .Method("Stop", [](ClipAnimation& a) { a.Stop(); })
      .Method("Stop", [](ClipAnimation& a, const std::string& name) { a.Stop(name); }, {"name"})
      .Method("IsPlaying", [](const ClipAnimation& a) { return a.IsPlaying(); })
      .Method("IsPlaying",
              [](const ClipAnimation& a, const std::string& name) { return a.IsPlaying(name); },
              {"name"})
      .Method("GetState", &StateNamed, {"name"})
      .Field("defaultClip", &ClipAnimation::default_clip)
      .Field("playAutomatically", &ClipAnimation::play_automatically)
      .Doc(
          "Plays named clips on its object, one at a time: Play() the default clip, Play(name) "
          "another, each from its start; Stop and IsPlaying with or without a name; GetState(name) "
          "gives the clip's state (nil when it has none). A name it does not have is warned "
          "about and plays nothing.");
}

void BindStateMachine(Registry& registry) {
  registry.Value<AnimationStateInfo>("AnimationStateInfo", kEngine)
      .Field("name", &AnimationStateInfo::name)
      .Field("nameHash", &AnimationStateInfo::hash)
      .Field("normalizedTime", &AnimationStateInfo::normalized_time)
      .Field("length", &AnimationStateInfo::length)
      .Field("speed", &AnimationStateInfo::speed)
      .Field("loop", &AnimationStateInfo::loop)
      .Method(
          "IsName",
          [](const AnimationStateInfo& info, const std::string& name) { return info.name == name; },
          {"name"})
      .Doc(
          "What a state machine's layer plays: the state's name and nameHash "
          "(AnimationStateMachine.StateHash), normalizedTime (lengths of its clip played, 1 at "
          "the end of the first), the clip's length, the state's speed and whether it loops.");

  registry.Class<AnimationStateMachine, engine::Behaviour>("AnimationStateMachine", kEngine)
      .Addable()
      .Property(
          "controller",
          [](const AnimationStateMachine& m) {
            return std::const_pointer_cast<engine::AnimatorControllerAsset>(m.controller());
          },
          [](AnimationStateMachine& m,
             const std::shared_ptr<engine::AnimatorControllerAsset>& controller) {
            m.set_controller(controller);
          })
      .Field("speed", &AnimationStateMachine::speed)
      .Method("SetFloat", &AnimationStateMachine::SetFloat, {"name", "value"})
      .Method("SetInteger", &AnimationStateMachine::SetInteger, {"name", "value"})
      .Method("SetBool", &AnimationStateMachine::SetBool, {"name", "value"})
      .Method("SetTrigger", &AnimationStateMachine::SetTrigger, {"name"})
      .Method("ResetTrigger", &AnimationStateMachine::ResetTrigger, {"name"})
      .Method("GetFloat", &AnimationStateMachine::GetFloat, {"name"})
      .Method("GetInteger", &AnimationStateMachine::GetInteger, {"name"})
      .Method("GetBool", &AnimationStateMachine::GetBool, {"name"})
      .Method("HasParameter", &AnimationStateMachine::HasParameter, {"name"})
      .Method("Play",
              [](AnimationStateMachine& m, const std::string& state) { return m.Play(state); },
              {"state"})
      .Method("Play",
              [](AnimationStateMachine& m, const std::string& state, double normalized_time) {
                return m.Play(state, normalized_time);
              },
              {"state", "normalizedTime"})
      .Method(
          "CurrentStateInfo",
          [](const AnimationStateMachine& m, int32_t layer) { return m.CurrentStateInfo(layer); },
          {"layer"})
      .Static("StateHash",
              [](const std::string& name) { return AnimationStateMachine::StateHash(name); },
              {"name"})
      .Doc(
          "Plays the states of its controller (Engine.AnimatorController) and moves between them "
          "by the transitions' conditions on the parameters; a taken transition uses up the "
          "triggers it tested. speed scales every state (0 pauses). Reactivating the object "
          "starts the default state over. The setters return false, with a warning naming the "
          "parameter, for a name the controller does not have or a parameter of another type; "
          "the getters then read 0 or false. Only layer 0 exists.");
}

}  // namespace

HALLSHELL_BINDINGS(scripting_animation) {
  BindClipAnimation(registry);
  BindStateMachine(registry);
}
