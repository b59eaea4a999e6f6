#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "engine/physics/contacts.h"
#include "engine/physics/listeners.h"

namespace engine {

// Tracks which colliders of one dimension touch, step by step, and tells both sides of each
// contact when it begins, continues and ends. Pairs are tested all against all: the scenes of a
// card hall hold few colliders.
template <class ColliderType>
class ContactTracker {
 public:
  void Add(ColliderType* collider) { colliders_.push_back(collider); }

  // The collider left the pass (disabled, deactivated or destroyed): its contacts end now.
  void Remove(ColliderType* collider) {
    std::erase(colliders_, collider);
    std::vector<Contact> ended;
    std::erase_if(contacts_, [&](const auto& entry) {
      if (entry.first.a != collider && entry.first.b != collider) return false;
      ended.push_back(entry.second);
      return true;
    });
    std::sort(ended.begin(), ended.end(), BySequence);
    for (const Contact& contact : ended)
      if (contact.reported) Notify(contact, ContactPhase::Exit);
  }

  const std::vector<ColliderType*>& colliders() const { return colliders_; }

  void Step() {
    std::unordered_map<Key, Contact, KeyHash> touching;
    std::vector<Event> events;
    const auto colliders = colliders_;
    std::vector<const void*> bodies;
    bodies.reserve(colliders.size());
    for (ColliderType* collider : colliders) bodies.push_back(collider->attached_body());
    for (size_t i = 0; i < colliders.size(); ++i)
      for (size_t j = i + 1; j < colliders.size(); ++j) {
        // Pairs with a body on at least one side report, except two colliders of one body.
        if ((!bodies[i] && !bodies[j]) || bodies[i] == bodies[j]) continue;
        ColliderType* a = colliders[i];
        ColliderType* b = colliders[j];
        if (!Overlaps(a->WorldShape(), b->WorldShape())) continue;
        const Key key{a, b, a->is_trigger || b->is_trigger};
        auto known = contacts_.find(key);
        if (known != contacts_.end()) {
          touching.emplace(key, known->second);
          events.push_back({key, ContactPhase::Stay});
        } else {
          touching.emplace(key, Contact{Ref<ColliderType>(a), Ref<ColliderType>(b), key.trigger,
                                        false, next_sequence_++});
          events.push_back({key, ContactPhase::Enter});
        }
      }
    std::vector<Contact> ended;
    for (const auto& [key, contact] : contacts_)
      if (!touching.contains(key) && contact.reported) ended.push_back(contact);
    std::sort(ended.begin(), ended.end(), BySequence);
    contacts_ = std::move(touching);

    for (const Contact& contact : ended) Notify(contact, ContactPhase::Exit);
    // A listener may end contacts (by disabling a collider) before their turn comes.
    for (const Event& event : events) {
      auto current = contacts_.find(event.key);
      if (current == contacts_.end()) continue;
      if (event.phase == ContactPhase::Enter) current->second.reported = true;
      const Contact contact = current->second;
      Notify(contact, event.phase);
    }
  }

 private:
  struct Key {
    const ColliderType* a;
    const ColliderType* b;
    bool trigger;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& key) const {
      const size_t a = std::hash<const void*>()(key.a);
      const size_t b = std::hash<const void*>()(key.b);
      return a ^ (b * 0x9e3779b97f4a7c15ull) ^ size_t(key.trigger);
    }
  };
  struct Contact {
    Ref<ColliderType> a;
    Ref<ColliderType> b;
    bool trigger;
    bool reported;  // its enter went out, so its exit is owed
    uint64_t sequence;
  };
  struct Event {
    Key key;
    ContactPhase phase;
  };

  static bool BySequence(const Contact& x, const Contact& y) { return x.sequence < y.sequence; }

  static const char* HookName(bool trigger, ContactPhase phase) {
    static const char* const kNames[2][3] = {
        {"collision enter", "collision stay", "collision exit"},
        {"trigger enter", "trigger stay", "trigger exit"}};
    return kNames[trigger][static_cast<int>(phase)];
  }

  // Both sides hear of the contact, each with the other side. Both are held for the calls: a
  // listener may destroy either side at once (a scene change).
  static void Notify(const Contact& contact, ContactPhase phase) {
    const auto a = contact.a.lock();
    const auto b = contact.b.lock();
    NotifySide(a.get(), b.get(), contact.trigger, phase);
    NotifySide(b.get(), a.get(), contact.trigger, phase);
  }

  static void NotifySide(ColliderType* self, ColliderType* other, bool trigger,
                         ContactPhase phase) {
    if (!self || self->destroyed()) return;
    const char* hook = HookName(trigger, phase);
    if (trigger) {
      // Checked for each listener: an earlier one may have destroyed the other side.
      NotifyListeners<ContactListener>(self->scene_object(), hook, [&](ContactListener& l) {
        Deliver(l, phase, other && !other->destroyed() ? other : nullptr);
      });
      return;
    }
    const CollisionRecord<ColliderType> record{
        Ref<ColliderType>(other),
        Ref<typename ColliderType::Body>(other && !other->destroyed() ? other->attached_body()
                                                                      : nullptr)};
    NotifyListeners<ContactListener>(self->scene_object(), hook,
                                     [&](ContactListener& l) { Deliver(l, phase, record); });
  }

  static void Deliver(ContactListener& l, ContactPhase phase, Collider* other) {
    l.OnTrigger(phase, other);
  }
  static void Deliver(ContactListener& l, ContactPhase phase, Collider2D* other) {
    l.OnTrigger2D(phase, other);
  }
  static void Deliver(ContactListener& l, ContactPhase phase, const Collision& c) {
    l.OnCollision(phase, c);
  }
  static void Deliver(ContactListener& l, ContactPhase phase, const Collision2D& c) {
    l.OnCollision2D(phase, c);
  }

  std::vector<ColliderType*> colliders_;  // enabled colliders on active objects, in enable order
  std::unordered_map<Key, Contact, KeyHash> contacts_;
  uint64_t next_sequence_ = 0;
};

}  // namespace engine
