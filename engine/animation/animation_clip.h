#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Transform;

// A moment of a clip that calls a method by name on the components of the playing object,
// with a text parameter (empty when the method takes none).
struct AnimationEvent {
  double time = 0;
  std::string method;
  std::string parameter;
};

// What happens when a clip's time passes its end.
enum class ClipWrap {
  Once,          // stops at the end, holding the last pose
  Loop,          // starts over
  PingPong,      // plays backwards to the start, then forwards again
  ClampForever,  // holds the last pose and keeps playing
};
// "once", "loop", "pingPong", "clampForever".
std::optional<ClipWrap> ClipWrapFromName(std::string_view name);
std::string_view ClipWrapName(ClipWrap mode);

// How a curve moves from one key to the next; the key at the start of a segment decides.
enum class KeyInterpolation {
  Linear,   // straight (rotations: the shortest turn)
  Stepped,  // holds the key's value until the next key
  Bezier,   // cubic: leaves with the key's out-slope, arrives with the next key's in-slope
};

// A key of a curve. Slopes are change per second, used by bezier segments.
struct CurveKey {
  float time = 0;
  glm::vec4 value{0.0f};
  glm::vec4 in_slope{0.0f};
  glm::vec4 out_slope{0.0f};
  KeyInterpolation interpolation = KeyInterpolation::Linear;
};

// One property of one object of the animated hierarchy over time.
struct TransformCurve {
  enum class Property {
    Position,       // local position, xyz
    Rotation,       // local rotation as a quaternion (x, y, z, w)
    EulerRotation,  // local rotation as Euler degrees, xyz, interpolated angle by angle
    Scale,          // local scale, xyz
  };
  std::string path;  // below the animated object, names separated by "/"; empty: the object
  Property property = Property::Position;
  std::vector<CurveKey> keys;  // ascending times

  // The value at `time`: the first key's before it, the last key's after it.
  glm::vec4 Evaluate(float time) const;
  // Writes the value at `time` into the transform.
  void Apply(Transform& target, float time) const;
};

// A named piece of animation: transform curves, events and the wrap mode it plays with unless a
// player says otherwise.
struct AnimationClip {
  std::string name;
  double length = 0;  // seconds
  ClipWrap wrap_mode = ClipWrap::Once;
  std::vector<TransformCurve> curves;
  std::vector<AnimationEvent> events;  // ascending times
};

}  // namespace engine
