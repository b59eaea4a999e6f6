#pragma once

#include <cstdint>
#include <string>

#include "core/script_host.h"
#include "engine/physics/contacts.h"
#include "engine/physics/pointer_events.h"
#include "scripting/behaviours/lua_behaviour.h"

namespace scripting {

// Forwards the pointer over its object's collider: "OnMouseDown", "OnMouseDrag", "OnMouseEnter",
// "OnMouseExit", "OnMouseOver", "OnMouseUp", "OnMouseUpAsButton", without arguments.
class LuaMouseBehaviour : public engine::Copyable<LuaMouseBehaviour, LuaScriptBehaviour>,
                          public engine::PointerListener {
 public:
  void OnPointer(engine::PointerEvent event) override;
};

// Forwards the trigger contacts of its object's colliders with the other collider:
// "OnTriggerEnter" / "OnTriggerStay" / "OnTriggerExit", and the same names ending in "2D".
class LuaTriggerBehaviour : public engine::Copyable<LuaTriggerBehaviour, LuaScriptBehaviour>,
                            public engine::ContactListener {
 public:
  void OnTrigger(engine::ContactPhase phase, engine::Collider* other) override;
  void OnTrigger2D(engine::ContactPhase phase, engine::Collider2D* other) override;
};

// Forwards the collisions of its object's colliders with the collision record:
// "OnCollisionEnter" / "OnCollisionStay" / "OnCollisionExit", and the same names ending in "2D".
class LuaCollisionBehaviour : public engine::Copyable<LuaCollisionBehaviour, LuaScriptBehaviour>,
                              public engine::ContactListener {
 public:
  void OnCollision(engine::ContactPhase phase, const engine::Collision& collision) override;
  void OnCollision2D(engine::ContactPhase phase, const engine::Collision2D& collision) override;
};

// Receives animation events by method name and calls the table's "CallBack" with the host object
// and the event's value. Animation events carry text: "CallBackInt" and "CallBackFloat" read it
// as a number (an event whose text is no such number is logged and skipped), "CallBackString"
// and "CallBackObject" pass it on as it is.
class LuaAnimatorBehaviour : public engine::Copyable<LuaAnimatorBehaviour, LuaScriptBehaviour> {
 public:
  LuaAnimatorBehaviour();
  LuaAnimatorBehaviour(const LuaAnimatorBehaviour& other);

  void CallBack();
  void CallBackString(const std::string& value);
  void CallBackInt(int32_t value);
  void CallBackFloat(float value);
  void CallBackObject(const core::ScriptValue& value);

 private:
  void AddAnimationEventMethods();
};

}  // namespace scripting
