#include "engine/bundle/animation_clip_asset.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "engine/bundle/json_reading.h"

namespace engine {
namespace {

using json_reading::Json;
using Property = TransformCurve::Property;

struct PropertyName {
  const char* name;
  Property property;
  int size;  // numbers per value
};
constexpr PropertyName kProperties[] = {{"position", Property::Position, 3},
                                        {"rotation", Property::EulerRotation, 3},
                                        {"quaternion", Property::Rotation, 4},
                                        {"scale", Property::Scale, 3}};

const PropertyName& ParseProperty(const std::string& name) {
  for (const PropertyName& entry : kProperties)
    if (name == entry.name) return entry;
  throw std::runtime_error("property '" + name +
                           "' is not position, rotation, quaternion or scale");
}

KeyInterpolation ParseInterpolation(const std::string& name) {
  if (name == "linear") return KeyInterpolation::Linear;
  if (name == "stepped") return KeyInterpolation::Stepped;
  if (name == "bezier") return KeyInterpolation::Bezier;
  throw std::runtime_error("interpolation '" + name + "' is not linear, stepped or bezier");
}

glm::vec4 Numbers(const Json& key, std::string_view member, int size, glm::vec4 fallback) {
  if (!key.contains(member)) return fallback;
  float values[4] = {0, 0, 0, 0};
  json_reading::RequireNumbers(key, member, std::span<float>(values, size));
  return {values[0], values[1], values[2], values[3]};
}

double RequireTime(const Json& entry) {
  const double time = json_reading::OptionalNumber(entry, "time", -1);
  if (!(time >= 0)) throw std::runtime_error("'time' must be a number of seconds, 0 or more");
  return time;
}

CurveKey ParseKey(const Json& entry, const PropertyName& property, float earliest) {
  json_reading::RequireObject(entry, "each key");
  CurveKey key;
  key.time = static_cast<float>(RequireTime(entry));
  if (key.time < earliest) throw std::runtime_error("keys must be in order of time");
  if (!entry.contains("value")) throw std::runtime_error("a key has no 'value'");
  key.value = Numbers(entry, "value", property.size, glm::vec4(0.0f));
  key.in_slope = Numbers(entry, "inSlope", property.size, glm::vec4(0.0f));
  key.out_slope = Numbers(entry, "outSlope", property.size, glm::vec4(0.0f));
  key.interpolation =
      ParseInterpolation(json_reading::OptionalString(entry, "interpolation", "linear"));
  return key;
}

TransformCurve ParseCurve(const Json& entry) {
  json_reading::RequireObject(entry, "each curve");
  TransformCurve curve;
  curve.path = json_reading::OptionalString(entry, "path", "");
  const PropertyName& property =
      ParseProperty(json_reading::OptionalString(entry, "property", "position"));
  curve.property = property.property;
  float earliest = 0;
  const Json& keys = json_reading::OptionalArray(entry, "keys");
  for (std::size_t i = 0; i < keys.size(); ++i) {
    try {
      curve.keys.push_back(ParseKey(keys[i], property, earliest));
    } catch (const std::exception& e) {
      throw std::runtime_error("key " + std::to_string(i + 1) + ": " + e.what());
    }
    earliest = curve.keys.back().time;
  }
  if (curve.keys.empty()) throw std::runtime_error("it has no keys");
  return curve;
}

AnimationEvent ParseEvent(const Json& entry) {
  json_reading::RequireObject(entry, "each event");
  return {RequireTime(entry), json_reading::RequireString(entry, "method"),
          json_reading::OptionalString(entry, "parameter", "")};
}

}  // namespace

std::shared_ptr<AnimationClipAsset> AnimationClipAsset::Decode(std::string name,
                                                               std::span<const std::uint8_t> json) {
  const Json doc = json_reading::Parse(json);
  json_reading::RequireObject(doc, "an animation clip");
  auto clip = std::make_shared<AnimationClip>();
  clip->name = name;
  const std::string wrap = json_reading::OptionalString(doc, "wrapMode", "once");
  const auto mode = ClipWrapFromName(wrap);
  if (!mode)
    throw std::runtime_error("wrap mode '" + wrap +
                             "' is not once, loop, pingPong or clampForever");
  clip->wrap_mode = *mode;

  const Json& curves = json_reading::OptionalArray(doc, "curves");
  for (std::size_t i = 0; i < curves.size(); ++i) {
    try {
      clip->curves.push_back(ParseCurve(curves[i]));
    } catch (const std::exception& e) {
      throw std::runtime_error("curve " + std::to_string(i + 1) + ": " + e.what());
    }
  }
  const Json& events = json_reading::OptionalArray(doc, "events");
  for (std::size_t i = 0; i < events.size(); ++i) {
    try {
      clip->events.push_back(ParseEvent(events[i]));
    } catch (const std::exception& e) {
      throw std::runtime_error("event " + std::to_string(i + 1) + ": " + e.what());
    }
  }
  std::stable_sort(
      clip->events.begin(), clip->events.end(),
      [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });

  // Without a length the clip lasts until its last key or event.
  double end = 0;
  for (const TransformCurve& curve : clip->curves)
    end = std::max<double>(end, curve.keys.back().time);
  if (!clip->events.empty()) end = std::max(end, clip->events.back().time);
  clip->length = json_reading::OptionalNumber(doc, "length", end);
  if (!(clip->length >= 0)) throw std::runtime_error("'length' must be 0 or more");
  if (!clip->events.empty() && clip->events.back().time > clip->length)
    throw std::runtime_error("an event at " + std::to_string(clip->events.back().time) +
                             " s lies past the clip's length");
  return std::make_shared<AnimationClipAsset>(std::move(name), std::move(clip));
}

}  // namespace engine
