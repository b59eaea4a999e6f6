/*
 * Provides the recording components and the scene fixture that the physics and input tests share.
 * A journal component sits on an object and turns the contact or pointer events it hears into
 * short strings, appended to a vector it does not own. The fixture owns that vector, steps the
 * loop and hands the collected lines to the test. World and input are singletons, so the fixture
 * clears both when a test ends.
 */
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/component.h"
#include "engine/input.h"
#include "engine/loop.h"
#include "engine/physics/contacts.h"
#include "engine/physics/pointer_events.h"
#include "engine/scene_object.h"
#include "engine/world.h"

namespace physics_test {

// The enum value is the index, so the names must stay in the order of the phases and cover each
// one.
inline const char* PhaseName(engine::ContactPhase phase) {
  static const char* const kNames[] = {"enter", "stay", "exit"};
  return kNames[static_cast<int>(phase)];
}

inline std::string NameOf(const engine::Component* component) {
  return component ? component->scene_object()->name() : "(gone)";
}

// Writes "<object>:<event> <other>" for every contact its object hears; 2D events end in " 2D".
class ContactJournal : public engine::Copyable<ContactJournal, engine::Behaviour>,
                       public engine::ContactListener {
 public:
  explicit ContactJournal(std::vector<std::string>* journal) : journal_(journal) {}

  void OnTrigger(engine::ContactPhase phase, engine::Collider* other) override {
    Note("trigger", phase, NameOf(other), "");
  }
  void OnTrigger2D(engine::ContactPhase phase, engine::Collider2D* other) override {
    Note("trigger", phase, NameOf(other), " 2D");
  }
  void OnCollision(engine::ContactPhase phase, const engine::Collision& c) override {
    Note("collision", phase, Describe(c), "");
  }
  void OnCollision2D(engine::ContactPhase phase, const engine::Collision2D& c) override {
    Note("collision", phase, Describe(c), " 2D");
  }

 private:
  // Works for 2D and 3D records alike. A collider with a rigidbody gives "floor body floor" when
  // both sit on the object "floor"; without one it gives just "floor".
  template <class Record>
  static std::string Describe(const Record& c) {
    return NameOf(c.collider.get()) + (c.rigidbody ? " body " + NameOf(c.rigidbody.get()) : "");
  }
  void Note(const char* kind, engine::ContactPhase phase, const std::string& other,
            const char* suffix) {
    // A trigger between 2D objects a and b reads "a:trigger enter b 2D" in the journal of a.
    journal_->push_back(scene_object()->name() + ":" + kind + " " + PhaseName(phase) + " " + other +
                        suffix);
  }
  std::vector<std::string>* journal_;
};

// Indexed by the enum value like PhaseName, so the order must match PointerEvent.
inline const char* PointerName(engine::PointerEvent event) {
  static const char* const kNames[] = {"down", "drag", "enter", "exit", "over", "up", "button"};
  return kNames[static_cast<int>(event)];
}

// Writes "<object>:<pointer event>".
class PointerJournal : public engine::Copyable<PointerJournal, engine::Behaviour>,
                       public engine::PointerListener {
 public:
  explicit PointerJournal(std::vector<std::string>* journal) : journal_(journal) {}
  void OnPointer(engine::PointerEvent event) override {
    journal_->push_back(scene_object()->name() + ":" + PointerName(event));
  }

 private:
  std::vector<std::string>* journal_;
};

// Steps frames of one fixed step each and leaves an empty scene and fresh input behind.
class SceneFixture {
 protected:
  SceneFixture() { world.clock().set_fixed_delta_time(1.0 / 30); }
  ~SceneFixture() {
    // Runs before the members are destroyed, so the journal vector still exists while the
    // components that point to it go away.
    world.Shutdown();  // kept-alive objects too
    engine::Input::Get().Reset();
  }
  void Frame() { loop.Step(1.0 / 30); }
  // Empties the journal as it returns it, so the next call yields only what was written since.
  std::vector<std::string> Take() { return std::exchange(journal, {}); }

  engine::World& world = engine::World::Get();
  engine::Loop loop{world};
  std::vector<std::string> journal;
};

}  // namespace physics_test
