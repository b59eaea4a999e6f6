#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/bundle/asset.h"

namespace engine {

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
  struct State {
    std::string name;
    std::string clip;  // the animation clip the state plays; may be empty
    double speed = 1;
    bool loop = false;
  };

  AnimatorControllerAsset(std::string name, std::vector<Parameter> parameters,
                          std::vector<State> states, std::string default_state);
  // Decodes {"parameters": [{"name", "type", "default"}], "states": [{"name", "clip", "speed",
  // "loop"}], "defaultState"}; throws std::runtime_error when the JSON is wrong, a name repeats
  // or the default state is not a listed one. Without "defaultState" the first state is it.
  static std::shared_ptr<AnimatorControllerAsset> Decode(std::string name,
                                                         std::span<const std::uint8_t> json);

  const std::vector<Parameter>& parameters() const { return parameters_; }
  const std::vector<State>& states() const { return states_; }
  const std::string& default_state() const { return default_state_; }

 private:
  std::vector<Parameter> parameters_;
  std::vector<State> states_;
  std::string default_state_;
};

}  // namespace engine
