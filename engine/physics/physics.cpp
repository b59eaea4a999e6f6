/*
 * Keeps one contact tracker for 3D colliders and one for 2D, and feeds both from the same step and
 * the same ray casts. Colliders register through Add and Remove; the trackers' lists are what the
 * ray casts search. The contact pass is keyed to the world's fixed time, so many callers still
 * cause one pass.
 */
#include "engine/physics/physics.h"

#include <algorithm>

#include "engine/physics/camera.h"
#include "engine/physics/collider.h"
#include "engine/physics/contact_tracker.h"
#include "engine/world.h"

namespace engine {

Physics& Physics::Get() {
  static Physics physics;
  return physics;
}

Physics::Physics()
    : contacts_3d_(std::make_unique<ContactTracker<Collider>>()),
      contacts_2d_(std::make_unique<ContactTracker<Collider2D>>()) {}

// Defined here because the header only forward-declares ContactTracker, and unique_ptr needs the
// full type to delete it.
Physics::~Physics() = default;

void Physics::RunFixedStep() {
  const double now = World::Get().clock().fixed_time();
  if (now == last_fixed_time_) return;
  // Stored before the passes, so a nested call at the same fixed time returns at once.
  last_fixed_time_ = now;
  contacts_3d_->Step();
  contacts_2d_->Step();
}

namespace {
bool InLayerMask(int layer, int mask) {
  // The range check keeps the shift defined for 32 bits. The mask ~0 admits layers 0 to 31.
  return layer >= 0 && layer < 32 && (static_cast<unsigned>(mask) >> layer) & 1u;
}

template <class ColliderType>
void CollectHits(const std::vector<ColliderType*>& colliders, const Ray& ray, int layer_mask,
                 std::vector<RaycastHit>& hits) {
  for (ColliderType* collider : colliders) {
    if (!InLayerMask(collider->scene_object()->layer, layer_mask)) continue;
    if (auto distance = collider->Raycast(ray))
      hits.push_back({collider, *distance, ray.At(*distance)});
  }
}
}  // namespace

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, int layer_mask) const {
  std::vector<RaycastHit> hits;
  CollectHits(contacts_3d_->colliders(), ray, layer_mask, hits);
  CollectHits(contacts_2d_->colliders(), ray, layer_mask, hits);
  // A stable sort keeps 3D hits ahead of 2D hits at equal distance, because they were collected in
  // that order.
  std::stable_sort(hits.begin(), hits.end(), [](const RaycastHit& x, const RaycastHit& y) {
    return x.distance < y.distance;
  });
  return hits;
}

std::vector<RaycastHit> Physics::RaycastFromScreen(const Camera& camera, glm::vec2 screen) const {
  if (!camera.ContainsScreenPoint(screen)) return {};
  // The camera's culling mask serves as the layer mask, so colliders on layers it leaves out are
  // not hit.
  return RaycastAll(camera.ScreenPointToRay(screen), camera.culling_mask);
}

void Physics::Add(Collider* collider) {
  contacts_3d_->Add(collider);
}
void Physics::Remove(Collider* collider) {
  contacts_3d_->Remove(collider);
}
void Physics::Add(Collider2D* collider) {
  contacts_2d_->Add(collider);
}
void Physics::Remove(Collider2D* collider) {
  contacts_2d_->Remove(collider);
}

}  // namespace engine
