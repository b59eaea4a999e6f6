#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <optional>

#include "engine/component.h"
#include "engine/physics/geometry.h"

namespace engine {

// Marks an object as a physics body. Contacts are reported only for pairs of colliders where at
// least one side belongs to a body: a collider belongs to the nearest body on its own object or
// on an ancestor. Colliders of the same body never report contacts with each other.
class Rigidbody : public Copyable<Rigidbody, Component> {};
class Rigidbody2D : public Copyable<Rigidbody2D, Component> {};

// What colliders of both dimensions share: the trigger flag and ray hits. Enabled colliders on
// active objects take part in the contact pass, which the first of them runs in its fixed step.
class ColliderBase : public Behaviour {
 public:
  // A trigger reports trigger contacts instead of collisions.
  bool is_trigger = false;

  // The distance along the ray at which it enters this collider, or nothing.
  virtual std::optional<float> Raycast(const Ray& ray) const = 0;

 protected:
  ColliderBase() = default;
  ColliderBase(const ColliderBase&) = default;
};

// A collider of 3D physics.
class Collider : public ColliderBase {
 public:
  using Body = Rigidbody;
  virtual Shape3 WorldShape() const = 0;
  Rigidbody* attached_body() const;
  std::optional<float> Raycast(const Ray& ray) const override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

// A collider of 2D physics: its shape lies in the world's XY plane at its object's z.
class Collider2D : public ColliderBase {
 public:
  using Body = Rigidbody2D;
  virtual Shape2 WorldShape() const = 0;
  Rigidbody2D* attached_body() const;
  std::optional<float> Raycast(const Ray& ray) const override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

// Sizes and offsets are in the object's own space; the object's scale applies (a sphere or
// circle takes the largest scale axis).
class BoxCollider : public Copyable<BoxCollider, Collider> {
 public:
  glm::vec3 center{0.0f};
  glm::vec3 size{1.0f};
  Shape3 WorldShape() const override;
};

class SphereCollider : public Copyable<SphereCollider, Collider> {
 public:
  glm::vec3 center{0.0f};
  float radius = 0.5f;
  Shape3 WorldShape() const override;
};

class BoxCollider2D : public Copyable<BoxCollider2D, Collider2D> {
 public:
  glm::vec2 offset{0.0f};
  glm::vec2 size{1.0f};
  Shape2 WorldShape() const override;
};

class CircleCollider2D : public Copyable<CircleCollider2D, Collider2D> {
 public:
  glm::vec2 offset{0.0f};
  float radius = 0.5f;
  Shape2 WorldShape() const override;
};

}  // namespace engine
