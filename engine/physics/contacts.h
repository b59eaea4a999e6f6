#pragma once

#include "engine/object.h"
#include "engine/physics/collider.h"

namespace engine {

enum class ContactPhase { Enter, Stay, Exit };

// What one side of a collision learns about the other side.
template <class ColliderType>
struct CollisionRecord {
  Ref<ColliderType> collider;
  Ref<typename ColliderType::Body> rigidbody;
};
using Collision = CollisionRecord<Collider>;
using Collision2D = CollisionRecord<Collider2D>;

// Implemented by components that hear the trigger contacts and collisions of the colliders on
// their own object. Behaviours hear them while enabled on an active object. Every reported enter
// is followed by one exit: when the shapes part, when either side stops being a body pair, or
// when either collider is disabled, deactivated or destroyed. The other side reads as null once
// it has been destroyed.
class ContactListener {
 public:
  virtual ~ContactListener() = default;
  virtual void OnTrigger(ContactPhase phase, Collider* other) {}
  virtual void OnTrigger2D(ContactPhase phase, Collider2D* other) {}
  virtual void OnCollision(ContactPhase phase, const Collision& collision) {}
  virtual void OnCollision2D(ContactPhase phase, const Collision2D& collision) {}
};

}  // namespace engine
