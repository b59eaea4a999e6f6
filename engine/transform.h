#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <string_view>
#include <vector>

#include "engine/component.h"

namespace engine {

// Position, rotation and scale of a scene object relative to its parent, and the hierarchy.
// Conventions: +Z is forward, +Y is up; Euler angles are degrees applied as roll (Z), then
// pitch (X), then yaw (Y).
class Transform : public Component {
 public:
  Transform() = default;

  Transform* parent() const { return parent_; }
  // Re-parents this transform (nullptr makes it a root). With keep_world the world position,
  // rotation and scale stay as they are; otherwise the local values stay.
  void SetParent(Transform* parent, bool keep_world = true);
  int child_count() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int index) const;
  const std::vector<Transform*>& children() const { return children_; }
  // The descendant at a relative path of names separated by "/", or nullptr.
  Transform* Find(std::string_view path) const;
  bool IsChildOf(const Transform* ancestor) const;

  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();

  const glm::vec3& local_position() const { return local_position_; }
  void set_local_position(const glm::vec3& p) { local_position_ = p; }
  const glm::quat& local_rotation() const { return local_rotation_; }
  void set_local_rotation(const glm::quat& q) { local_rotation_ = glm::normalize(q); }
  const glm::vec3& local_scale() const { return local_scale_; }
  void set_local_scale(const glm::vec3& s) { local_scale_ = s; }

  glm::vec3 position() const;
  void set_position(const glm::vec3& world);
  glm::quat rotation() const;
  void set_rotation(const glm::quat& world);
  glm::vec3 lossy_scale() const;

  glm::vec3 euler_angles() const { return EulerDegrees(rotation()); }
  void set_euler_angles(const glm::vec3& degrees) { set_rotation(FromEulerDegrees(degrees)); }
  glm::vec3 local_euler_angles() const { return EulerDegrees(local_rotation_); }
  void set_local_euler_angles(const glm::vec3& d) { local_rotation_ = FromEulerDegrees(d); }

  // Turns further by Euler angles in degrees about the object's own axes.
  void Rotate(const glm::vec3& degrees);

  glm::mat4 local_to_world() const;
  glm::mat4 world_to_local() const { return glm::inverse(local_to_world()); }

  static glm::quat FromEulerDegrees(const glm::vec3& degrees);
  // Euler angles in degrees, each in [0, 360).
  static glm::vec3 EulerDegrees(const glm::quat& rotation);
  // The rotation that looks along `direction` with `up` as up; identity for a zero direction.
  static glm::quat LookRotation(const glm::vec3& direction, const glm::vec3& up = {0, 1, 0});

 private:
  friend class SceneObject;
  friend class World;
  void DetachFromParent();

  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  glm::vec3 local_position_{0.0f};
  glm::quat local_rotation_{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 local_scale_{1.0f};
};

}  // namespace engine
