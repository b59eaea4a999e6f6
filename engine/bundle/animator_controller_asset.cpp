/*
 * Turns the JSON description of an animation state machine into an AnimatorControllerAsset. Decode
 * parses the document, reads parameters first and states second, then settles the default state
 * against the states just read. Optional fields fall back to defaults, while an unknown parameter
 * type, a repeated name or an unlisted default state throws, so an asset is built only after every
 * check has passed. The finished vectors are moved into the asset.
 */
#include "engine/bundle/animator_controller_asset.h"

#include <algorithm>
#include <set>
#include <stdexcept>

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

void RequireUnique(std::set<std::string, std::less<>>& seen, const std::string& name,
                   std::string_view what) {
  if (!seen.insert(name).second)
    throw std::runtime_error(std::string(what) + " '" + name + "' is listed twice");
}

}  // namespace

AnimatorControllerAsset::AnimatorControllerAsset(std::string name,
                                                 std::vector<Parameter> parameters,
                                                 std::vector<State> states,
                                                 std::string default_state)
    : Asset(kKind, std::move(name)),
      parameters_(std::move(parameters)),
      states_(std::move(states)),
      default_state_(std::move(default_state)) {}

std::shared_ptr<AnimatorControllerAsset> AnimatorControllerAsset::Decode(
    std::string name, std::span<const std::uint8_t> json) {
  const Json doc = json_reading::Parse(json);
  json_reading::RequireObject(doc, "an animation controller");
  std::vector<Parameter> parameters;
  std::set<std::string, std::less<>> seen;
  for (const Json& entry : json_reading::OptionalArray(doc, "parameters")) {
    json_reading::RequireObject(entry, "each entry of 'parameters'");
    Parameter parameter{json_reading::RequireString(entry, "name"),
                        ParseParameterType(json_reading::OptionalString(entry, "type", "float"))};
    parameter.default_value = ParameterDefault(entry, parameter.type);
    // Must run before the move on the next line, which would leave parameter.name unspecified.
    RequireUnique(seen, parameter.name, "parameter");
    parameters.push_back(std::move(parameter));
  }
  std::vector<State> states;
  // The set is reused, so clearing it lets a state share a name with a parameter. After the loop
  // below it holds exactly the state names, which the default state check relies on.
  seen.clear();
  for (const Json& entry : json_reading::OptionalArray(doc, "states")) {
    json_reading::RequireObject(entry, "each entry of 'states'");
    State state{json_reading::RequireString(entry, "name"),
                json_reading::OptionalString(entry, "clip", ""),
                json_reading::OptionalNumber(entry, "speed", 1),
                json_reading::OptionalBool(entry, "loop", false)};
    RequireUnique(seen, state.name, "state");
    states.push_back(std::move(state));
  }
  // With states "idle" and "run" and no "defaultState", this gives "idle"; with no states it gives
  // an empty name, and front() is not called on the empty vector.
  std::string default_state =
      json_reading::OptionalString(doc, "defaultState", states.empty() ? "" : states.front().name);
  // An empty name skips the lookup, which lets a controller without states decode.
  if (!default_state.empty() && !seen.contains(default_state))
    throw std::runtime_error("default state '" + default_state + "' is not a listed state");
  return std::make_shared<AnimatorControllerAsset>(std::move(name), std::move(parameters),
                                                   std::move(states), std::move(default_state));
}

}  // namespace engine
