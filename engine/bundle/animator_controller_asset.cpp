#include "engine/bundle/animator_controller_asset.h"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <utility>

#include "engine/bundle/json_reading.h"

namespace engine {
namespace {

using json_reading::Json;

AnimatorControllerAsset::ParameterType ParseParameterType(const std::string& type) {
  using Type = AnimatorControllerAsset::ParameterType;
  if (type == "float") return Type::Float;
  if (type == "int") return Type::Int;
  if (type == "bool") return Type::Bool;
  if (type == "trigger") return Type::Trigger;
  throw std::runtime_error("parameter type '" + type + "' is not float, int, bool or trigger");
}

double ParameterDefault(const Json& entry, AnimatorControllerAsset::ParameterType type) {
  using Type = AnimatorControllerAsset::ParameterType;
  // Both switch-like types read a JSON boolean and store it as 1 or 0, so one double field serves
  // all four types: true becomes 1, and a missing default becomes 0.
  if (type == Type::Bool || type == Type::Trigger)
    return json_reading::OptionalBool(entry, "default", false) ? 1 : 0;
  return json_reading::OptionalNumber(entry, "default", 0);
}

using Condition = AnimatorControllerAsset::Condition;
using Transition = AnimatorControllerAsset::Transition;
using Parameters = std::vector<AnimatorControllerAsset::Parameter>;

Condition::Mode ParseMode(const std::string& mode) {
  using Mode = Condition::Mode;
  static const std::pair<const char*, Mode> kModes[] = {
      {"if", Mode::If},     {"ifNot", Mode::IfNot},   {"greater", Mode::Greater},
      {"less", Mode::Less}, {"equals", Mode::Equals}, {"notEqual", Mode::NotEqual}};
  for (const auto& [name, value] : kModes)
    if (mode == name) return value;
  throw std::runtime_error("condition mode '" + mode +
                           "' is not if, ifNot, greater, less, equals or notEqual");
}

// Whether a parameter of `type` can be tested with `mode`.
bool Fits(AnimatorControllerAsset::ParameterType type, Condition::Mode mode) {
  using Type = AnimatorControllerAsset::ParameterType;
  using Mode = Condition::Mode;
  switch (mode) {
    case Mode::If:
    case Mode::IfNot:
      return type == Type::Bool || type == Type::Trigger;
    case Mode::Greater:
    case Mode::Less:
      return type == Type::Float || type == Type::Int;
    case Mode::Equals:
    case Mode::NotEqual:
      return type == Type::Int;
  }
  return false;
}

std::vector<Transition> ParseTransitions(const Json& owner, std::string_view key,
                                         const Parameters& parameters) {
  std::vector<Transition> transitions;
  for (const Json& entry : json_reading::OptionalArray(owner, key)) {
    json_reading::RequireObject(entry, "each transition");
    Transition transition{json_reading::RequireString(entry, "to"), {}, std::nullopt};
    if (entry.contains("exitTime"))
      transition.exit_time = json_reading::OptionalNumber(entry, "exitTime", 1);
    for (const Json& test : json_reading::OptionalArray(entry, "conditions")) {
      json_reading::RequireObject(test, "each condition");
      Condition condition{json_reading::RequireString(test, "parameter"),
                          ParseMode(json_reading::OptionalString(test, "mode", "if")),
                          json_reading::OptionalNumber(test, "threshold", 0)};
      auto it = std::find_if(parameters.begin(), parameters.end(),
                             [&](const auto& p) { return p.name == condition.parameter; });
      if (it == parameters.end())
        throw std::runtime_error("a condition of the transition to '" + transition.to +
                                 "' names the parameter '" + condition.parameter +
                                 "', which is not listed");
      if (!Fits(it->type, condition.mode))
        throw std::runtime_error("the parameter '" + condition.parameter +
                                 "' cannot be tested with the mode '" +
                                 json_reading::OptionalString(test, "mode", "if") + "'");
      transition.conditions.push_back(std::move(condition));
    }
    transitions.push_back(std::move(transition));
  }
  return transitions;
}

void RequireTargets(const std::vector<Transition>& transitions,
                    const std::set<std::string, std::less<>>& states) {
  for (const Transition& transition : transitions)
    if (!states.contains(transition.to))
      throw std::runtime_error("a transition goes to '" + transition.to +
                               "', which is not a listed state");
}

void RequireUnique(std::set<std::string, std::less<>>& seen, const std::string& name,
                   std::string_view what) {
  if (!seen.insert(name).second)
    throw std::runtime_error(std::string(what) + " '" + name + "' is listed twice");
}

}  // namespace

AnimatorControllerAsset::AnimatorControllerAsset(std::string name,
                                                 std::vector<Parameter> parameters,
                                                 std::vector<State> states,
                                                 std::string default_state,
                                                 std::vector<Transition> any_state_transitions)
    : Asset(kKind, std::move(name)),
      parameters_(std::move(parameters)),
      states_(std::move(states)),
      default_state_(std::move(default_state)),
      any_state_(std::move(any_state_transitions)) {}

std::shared_ptr<const AnimationClip> AnimatorControllerAsset::FindClip(
    std::string_view name) const {
  auto it = clips_.find(name);
  return it == clips_.end() ? nullptr : it->second;
}

std::shared_ptr<AnimatorControllerAsset> AnimatorControllerAsset::Decode(
    std::string name, std::span<const std::uint8_t> json, const ClipLookup& clips) {
  const Json doc = json_reading::Parse(json);
  json_reading::RequireObject(doc, "an animation controller");
  std::vector<Parameter> parameters;
  std::set<std::string, std::less<>> seen;
  for (const Json& entry : json_reading::OptionalArray(doc, "parameters")) {
    json_reading::RequireObject(entry, "each entry of 'parameters'");
    Parameter parameter{json_reading::RequireString(entry, "name"),
                        ParseParameterType(json_reading::OptionalString(entry, "type", "float"))};
    parameter.default_value = ParameterDefault(entry, parameter.type);
    RequireUnique(seen, parameter.name, "parameter");
    parameters.push_back(std::move(parameter));
  }
  std::vector<State> states;
  seen.clear();
  for (const Json& entry : json_reading::OptionalArray(doc, "states")) {
    json_reading::RequireObject(entry, "each entry of 'states'");
    State state{json_reading::RequireString(entry, "name"),
                json_reading::OptionalString(entry, "clip", ""),
                json_reading::OptionalNumber(entry, "speed", 1),
                json_reading::OptionalBool(entry, "loop", false),
                ParseTransitions(entry, "transitions", parameters)};
    RequireUnique(seen, state.name, "state");
    states.push_back(std::move(state));
  }
  std::string default_state =
      json_reading::OptionalString(doc, "defaultState", states.empty() ? "" : states.front().name);
  if (!default_state.empty() && !seen.contains(default_state))
    throw std::runtime_error("default state '" + default_state + "' is not a listed state");
  auto any_state = ParseTransitions(doc, "anyState", parameters);
  RequireTargets(any_state, seen);
  for (const State& state : states) RequireTargets(state.transitions, seen);
  auto controller = std::make_shared<AnimatorControllerAsset>(
      std::move(name), std::move(parameters), std::move(states), std::move(default_state),
      std::move(any_state));
  if (clips)
    for (const State& state : controller->states_)
      if (!state.clip.empty() && !controller->clips_.contains(state.clip))
        if (auto clip = clips(state.clip)) controller->clips_.emplace(state.clip, std::move(clip));
  return controller;
}

}  // namespace engine
