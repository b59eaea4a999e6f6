#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/bundle/asset.h"

namespace engine {

struct AnimationClip;
// Finds a clip of the same store by name; empty when there is none.
using ClipLookup = std::function<std::shared_ptr<const AnimationClip>(const std::string& name)>;

// The parameters and states of an animation state machine, as content describes them.
class AnimatorControllerAsset : public Asset {
 public:
  static constexpr AssetKind kKind = AssetKind::AnimatorController;

  enum class ParameterType { Float, Int, Bool, Trigger };
  struct Parameter {
    std::string name;
    ParameterType type = ParameterType::Float;
    double default_value = 0;  // booleans and triggers: 0 or 1
  };
  // A test of one parameter: "if" / "ifNot" for bools and triggers, "greater" / "less" for
  // numbers, "equals" / "notEqual" for integers.
  struct Condition {
    enum class Mode { If, IfNot, Greater, Less, Equals, NotEqual };
    std::string parameter;
    Mode mode = Mode::If;
    double threshold = 0;
  };
  // A way out of a state, taken when every condition holds and, with an exit time, once the
  // state's normalised time has reached it.
  struct Transition {
    std::string to;
    std::vector<Condition> conditions;
    std::optional<double> exit_time;
  };
  struct State {
    std::string name;
    std::string clip;  // the animation clip the state plays; may be empty
    double speed = 1;
    bool loop = false;
    std::vector<Transition> transitions;  // tried in order
  };

  AnimatorControllerAsset(std::string name, std::vector<Parameter> parameters,
                          std::vector<State> states, std::string default_state,
                          std::vector<Transition> any_state_transitions = {});
  // Decodes {"parameters": [{"name", "type", "default"}], "states": [{"name", "clip", "speed",
  // "loop", "transitions": [{"to", "exitTime", "conditions": [{"parameter", "mode",
  // "threshold"}]}]}], "anyState": [transitions], "defaultState"}; throws std::runtime_error when
  // the JSON is wrong, a name repeats, the default state or a transition's target is not a listed
  // state, or a condition names a parameter that is not listed or tests it in a way its type
  // does not allow. Without "defaultState" the first state is it. With `clips`, the clip each
  // state names is looked up and kept with the controller.
  static std::shared_ptr<AnimatorControllerAsset> Decode(std::string name,
                                                         std::span<const std::uint8_t> json,
                                                         const ClipLookup& clips = {});

  const std::vector<Parameter>& parameters() const { return parameters_; }
  const std::vector<State>& states() const { return states_; }
  const std::string& default_state() const { return default_state_; }
  // Transitions tried from every state before the state's own.
  const std::vector<Transition>& any_state_transitions() const { return any_state_; }
  // The clip a state names, when it was found at load.
  std::shared_ptr<const AnimationClip> FindClip(std::string_view name) const;

 private:
  std::vector<Parameter> parameters_;
  std::vector<State> states_;
  std::string default_state_;
  std::vector<Transition> any_state_;
  std::map<std::string, std::shared_ptr<const AnimationClip>, std::less<>> clips_;
};

}  // namespace engine
