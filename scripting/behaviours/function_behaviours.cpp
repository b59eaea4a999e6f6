#include "scripting/behaviours/function_behaviours.h"

#include "engine/scene_object.h"
#include "scripting/behaviours/script_value.h"

namespace scripting {
namespace {

// Calls a script function that the call itself may replace or release: the function and the
// component calling it stay alive until it returns. Lua errors are logged by the function.
void CallHeld(const engine::Component& caller, const std::shared_ptr<core::ScriptFunction>& held,
              const core::ScriptValues& args) {
  const std::shared_ptr<core::ScriptFunction> function = held;
  if (!function) return;
  const auto keep = caller.shared_from_this();
  function->Call(args);
}

}  // namespace

CallLuaFunctionUpdate::CallLuaFunctionUpdate(const CallLuaFunctionUpdate& other)
    : engine::Copyable<CallLuaFunctionUpdate, engine::Behaviour>(other) {}

void CallLuaFunctionUpdate::OnFrame() {
  CallHeld(*this, updateCallBack, {});
}

void CallLuaFunctionUpdate::OnDestroy() {
  updateCallBack.reset();
}

ColliderTriggerEventLuaCallBack::ColliderTriggerEventLuaCallBack(
    const ColliderTriggerEventLuaCallBack& other)
    : engine::Copyable<ColliderTriggerEventLuaCallBack, engine::Behaviour>(other),
      engine::ContactListener(other),
      TriggerController(other.TriggerController) {}

void ColliderTriggerEventLuaCallBack::OnTrigger(engine::ContactPhase phase,
                                                engine::Collider* other) {
  const std::shared_ptr<core::ScriptFunction>* callbacks[] = {
      &TriggerEnterCallback, &TriggerStayCallback, &TriggerExitCallback};
  CallHeld(*this, *callbacks[static_cast<int>(phase)],
           {ObjectValue(scene_object()), ObjectValue(other), TriggerController});
}

void ColliderTriggerEventLuaCallBack::OnDestroy() {
  TriggerEnterCallback.reset();
  TriggerExitCallback.reset();
  TriggerStayCallback.reset();
}

EventTriggerListener::EventTriggerListener(const EventTriggerListener& other)
    : engine::Copyable<EventTriggerListener, engine::Behaviour>(other) {}

EventTriggerListener* EventTriggerListener::Get(engine::SceneObject& object) {
  if (auto* listener = object.GetComponent<EventTriggerListener>()) return listener;
  return object.AddComponent<EventTriggerListener>();
}

void EventTriggerListener::Raise(const VoidDelegate& delegate) {
  CallHeld(*this, delegate, {ObjectValue(scene_object())});
}

void EventTriggerListener::OnDestroy() {
  for (VoidDelegate* delegate :
       {&onClick, &onDown, &onEnter, &onExit, &onUp, &onSelect, &onUpdateSelect, &onDrag, &onDrop,
        &onDeselect, &onScroll, &onMove, &onInitializePotentialDrag, &onBeginDrag, &onEndDrag,
        &onSubmit, &onCancel})
    delegate->reset();
}

}  // namespace scripting
