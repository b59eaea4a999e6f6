/*
 * Keeps the parent and child links of the scene tree and converts between local and world
 * placement. Only local values are stored; world values are worked out by recursion up the parents
 * on each call, so moving a parent needs no update of its descendants. A transform sits either in
 * its parent's children_ or in the World's root list, and SetParent moves it between them before
 * reporting a possible change of activation.
 */
#include "engine/transform.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include "engine/scene_object.h"
#include "engine/world.h"

namespace engine {

void Transform::SetParent(Transform* parent, bool keep_world) {
  // IsChildOf also accepts the transform itself and its whole subtree, so a parent that would
  // close a loop is refused.
  if (parent == parent_ || parent == this || (parent && parent->IsChildOf(this))) return;
  // World values depend on the current parent, so they are taken before detaching.
  const glm::vec3 world_position = position();
  const glm::quat world_rotation = rotation();
  const glm::vec3 world_scale = lossy_scale();
  const bool was_active = scene_object()->active_in_hierarchy();

  DetachFromParent();
  parent_ = parent;
  if (parent_) {
    parent_->children_.push_back(this);
  } else {
    World::Get().AddRoot(scene_object());
  }
  if (keep_world) {
    set_position(world_position);
    set_rotation(world_rotation);
    const glm::vec3 parent_scale = parent_ ? parent_->lossy_scale() : glm::vec3(1.0f);
    // Divides per axis: world scale 6 under a parent of scale 2 gives local scale 3.
    local_scale_ = world_scale / parent_scale;
  }
  // Runs last, so hooks see the new parent and the final placement.
  scene_object()->HierarchyActivationChanged(was_active);
}

// Leaves the transform in neither list; the caller must put it into one or drop it.
void Transform::DetachFromParent() {
  if (parent_) {
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    parent_ = nullptr;
  } else {
    World::Get().RemoveRoot(scene_object());
  }
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= child_count()) return nullptr;
  return children_[index];
}

Transform* Transform::Find(std::string_view path) const {
  const Transform* current = this;
  // An empty path yields this transform, and empty segments are skipped, so "a//b" finds the same
  // as "a/b".
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view segment = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (segment.empty()) continue;
    // Takes the first child with the name and does not go back: if two children are called "a",
    // "a/b" searches only the first.
    auto it =
        std::find_if(current->children_.begin(), current->children_.end(),
                     [&](Transform* child) { return child->scene_object()->name() == segment; });
    if (it == current->children_.end()) return nullptr;
    current = *it;
  }
  return const_cast<Transform*>(current);
}

bool Transform::IsChildOf(const Transform* ancestor) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == ancestor) return true;
  return false;
}

int Transform::GetSiblingIndex() const {
  const auto& siblings = parent_ ? parent_->children_ : World::Get().root_transforms();
  auto it = std::find(siblings.begin(), siblings.end(), this);
  // A transform that is in no list also reports 0.
  return it == siblings.end() ? 0 : static_cast<int>(it - siblings.begin());
}

void Transform::SetSiblingIndex(int index) {
  auto& siblings = parent_ ? parent_->children_ : World::Get().root_transforms_mutable();
  auto it = std::find(siblings.begin(), siblings.end(), this);
  if (it == siblings.end()) return;
  siblings.erase(it);
  // Clamped after the erase, when size() is the last valid insert position: of three siblings two
  // remain, so index 2 appends.
  index = std::clamp(index, 0, static_cast<int>(siblings.size()));
  siblings.insert(siblings.begin() + index, this);
}

void Transform::SetAsLastSibling() {
  // Far beyond a real sibling count; the clamp turns it into the end of the list.
  SetSiblingIndex(1 << 30);
}

glm::mat4 Transform::local_to_world() const {
  // Applied right to left: scale, then rotation, then translation.
  glm::mat4 local = glm::translate(glm::mat4(1.0f), local_position_) *
                    glm::mat4_cast(local_rotation_) * glm::scale(glm::mat4(1.0f), local_scale_);
  return parent_ ? parent_->local_to_world() * local : local;
}

glm::vec3 Transform::position() const {
  // The transform's own rotation and scale do not move its origin, so the parent's matrix is
  // enough.
  return parent_ ? glm::vec3(parent_->local_to_world() * glm::vec4(local_position_, 1.0f))
                 : local_position_;
}

void Transform::set_position(const glm::vec3& world) {
  local_position_ = parent_ ? glm::vec3(parent_->world_to_local() * glm::vec4(world, 1.0f)) : world;
}

glm::quat Transform::rotation() const {
  return parent_ ? parent_->rotation() * local_rotation_ : local_rotation_;
}

void Transform::set_rotation(const glm::quat& world) {
  // Solves parent * local = world for local; normalizing keeps rounding errors from building up.
  local_rotation_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * world : world);
}

glm::vec3 Transform::lossy_scale() const {
  // A per-axis product that ignores rotation, so it is not exact under a rotated, unevenly scaled
  // parent.
  return parent_ ? parent_->lossy_scale() * local_scale_ : local_scale_;
}

void Transform::Rotate(const glm::vec3& degrees) {
  // Multiplying on the right makes the turn relative to the object's own axes.
  local_rotation_ = glm::normalize(local_rotation_ * FromEulerDegrees(degrees));
}

glm::quat Transform::FromEulerDegrees(const glm::vec3& degrees) {
  const glm::vec3 r = glm::radians(degrees);
  const glm::quat yaw = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
  const glm::quat pitch = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
  const glm::quat roll = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
  return glm::normalize(yaw * pitch * roll);
}

glm::vec3 Transform::EulerDegrees(const glm::quat& rotation) {
  // Inverse of yaw * pitch * roll: with R = Ry Rx Rz, R(1,2) = -sin(pitch),
  // yaw = atan2(R(0,2), R(2,2)), roll = atan2(R(1,0), R(1,1)); glm indexes m[column][row].
  const glm::mat3 m = glm::mat3_cast(glm::normalize(rotation));
  // Rounding can push the value slightly past 1, where asin returns NaN.
  const float sin_pitch = std::clamp(-m[2][1], -1.0f, 1.0f);
  float pitch = std::asin(sin_pitch);
  float yaw, roll;
  // Within about 0.8 degrees of vertical, both arguments of these atan2 calls approach zero and
  // the angles become unstable.
  if (std::abs(sin_pitch) < 0.9999f) {
    yaw = std::atan2(m[2][0], m[2][2]);
    roll = std::atan2(m[0][1], m[1][1]);
  } else {  // looking straight up or down: fold roll into yaw
    yaw = std::atan2(-m[0][2], m[0][0]);
    roll = 0.0f;
  }
  auto wrap = [](float radians) {
    float d = std::fmod(glm::degrees(radians), 360.0f);
    if (d < 0) d += 360.0f;
    // Gives 270 for -90, and 0 rather than 359.9999 for a tiny negative angle.
    return d >= 359.9995f ? 0.0f : d;
  };
  return {wrap(pitch), wrap(yaw), wrap(roll)};
}

glm::quat Transform::LookRotation(const glm::vec3& direction, const glm::vec3& up) {
  // A vector this short cannot be normalized reliably.
  if (glm::length(direction) < 1e-6f) return glm::quat(1, 0, 0, 0);
  const glm::vec3 forward = glm::normalize(direction);
  glm::vec3 up_hint = up;
  // An up vector parallel to the view direction defines no sideways axis, so +Z stands in when
  // looking straight up or down.
  if (std::abs(glm::dot(forward, glm::normalize(up_hint))) > 0.9999f) up_hint = {0, 0, 1};
  return glm::normalize(glm::quatLookAtLH(forward, glm::normalize(up_hint)));
}

}  // namespace engine
