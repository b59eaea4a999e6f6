#pragma once

#include <memory>

#include "core/script_host.h"
#include "engine/component.h"
#include "engine/physics/contacts.h"

namespace scripting {

// Calls one Lua function, set by the scripts, every frame without arguments. A copy made for a
// cloned object starts without it.
class CallLuaFunctionUpdate : public engine::Copyable<CallLuaFunctionUpdate, engine::Behaviour> {
 public:
  CallLuaFunctionUpdate() = default;
  CallLuaFunctionUpdate(const CallLuaFunctionUpdate& other);

  std::shared_ptr<core::ScriptFunction> updateCallBack;

 protected:
  void OnFrame() override;
  void OnDestroy() override;
};

// Calls Lua functions, set by the scripts, for the 3D trigger contacts of its object's colliders:
// each with the host object, the other collider and `TriggerController`, which is only passed
// along. A copy made for a cloned object starts without the functions.
class ColliderTriggerEventLuaCallBack
    : public engine::Copyable<ColliderTriggerEventLuaCallBack, engine::Behaviour>,
      public engine::ContactListener {
 public:
  ColliderTriggerEventLuaCallBack() = default;
  ColliderTriggerEventLuaCallBack(const ColliderTriggerEventLuaCallBack& other);

  std::shared_ptr<core::ScriptFunction> TriggerEnterCallback;
  std::shared_ptr<core::ScriptFunction> TriggerExitCallback;
  std::shared_ptr<core::ScriptFunction> TriggerStayCallback;
  bool TriggerController = true;

  void OnTrigger(engine::ContactPhase phase, engine::Collider* other) override;

 protected:
  void OnDestroy() override;
};

}  // namespace scripting
