#include "engine/animation/animation_clip.h"

#include <algorithm>
#include <array>
#include <utility>

#include "engine/transform.h"

namespace engine {
namespace {

constexpr std::array<std::pair<std::string_view, ClipWrap>, 4> kWrapNames{{
    {"once", ClipWrap::Once},
    {"loop", ClipWrap::Loop},
    {"pingPong", ClipWrap::PingPong},
    {"clampForever", ClipWrap::ClampForever},
}};

glm::quat AsQuat(const glm::vec4& v) {
  return glm::quat(v.w, v.x, v.y, v.z);
}
glm::vec4 AsVec4(const glm::quat& q) {
  return {q.x, q.y, q.z, q.w};
}

}  // namespace

std::optional<ClipWrap> ClipWrapFromName(std::string_view name) {
  for (const auto& [text, mode] : kWrapNames)
    if (text == name) return mode;
  return std::nullopt;
}

std::string_view ClipWrapName(ClipWrap mode) {
  for (const auto& [text, value] : kWrapNames)
    if (value == mode) return text;
  return "once";
}

glm::vec4 TransformCurve::Evaluate(float time) const {
  if (keys.empty()) return glm::vec4(0.0f);
  if (time <= keys.front().time) return keys.front().value;
  if (time >= keys.back().time) return keys.back().value;
  // The segment [keys[i - 1], keys[i]) holding `time`.
  const auto next = std::upper_bound(keys.begin(), keys.end(), time,
                                     [](float t, const CurveKey& key) { return t < key.time; });
  const CurveKey& a = *(next - 1);
  const CurveKey& b = *next;
  const float span = b.time - a.time;
  if (a.interpolation == KeyInterpolation::Stepped || span <= 0) return a.value;
  const float s = (time - a.time) / span;
  const bool quaternion = property == Property::Rotation;
  if (a.interpolation == KeyInterpolation::Linear) {
    if (quaternion) return AsVec4(glm::slerp(AsQuat(a.value), AsQuat(b.value), s));
    return a.value + (b.value - a.value) * s;
  }
  // Cubic Hermite form of the bezier segment, with the slopes scaled to the segment's length.
  const float s2 = s * s, s3 = s2 * s;
  const glm::vec4 value = (2 * s3 - 3 * s2 + 1) * a.value + (s3 - 2 * s2 + s) * span * a.out_slope +
                          (-2 * s3 + 3 * s2) * b.value + (s3 - s2) * span * b.in_slope;
  return quaternion ? AsVec4(glm::normalize(AsQuat(value))) : value;
}

void TransformCurve::Apply(Transform& target, float time) const {
  const glm::vec4 value = Evaluate(time);
  switch (property) {
    case Property::Position:
      target.set_local_position(glm::vec3(value));
      break;
    case Property::Rotation:
      target.set_local_rotation(AsQuat(value));
      break;
    case Property::EulerRotation:
      target.set_local_euler_angles(glm::vec3(value));
      break;
    case Property::Scale:
      target.set_local_scale(glm::vec3(value));
      break;
  }
}

}  // namespace engine
