#pragma once

#include <memory>

#include "core/script_host.h"
#include "engine/component.h"
#include "engine/physics/contacts.h"
#include "engine/ui/event_handlers.h"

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

// Hands the UI events of its object to Lua functions set by the scripts, each called with the
// object as its one argument: onClick for a click, onDown for a press, and so on. A listener
// hears every kind of event, so it also takes the selection on a press and the drag of a press
// on its object. A copy made for a cloned object starts without the functions.
class EventTriggerListener : public engine::Copyable<EventTriggerListener, engine::Behaviour>,
                             public engine::PointerClickHandler,
                             public engine::PointerDownHandler,
                             public engine::PointerEnterHandler,
                             public engine::PointerExitHandler,
                             public engine::PointerUpHandler,
                             public engine::SelectHandler,
                             public engine::UpdateSelectedHandler,
                             public engine::DragHandler,
                             public engine::DropHandler,
                             public engine::DeselectHandler,
                             public engine::ScrollHandler,
                             public engine::MoveHandler,
                             public engine::InitializePotentialDragHandler,
                             public engine::BeginDragHandler,
                             public engine::EndDragHandler,
                             public engine::SubmitHandler,
                             public engine::CancelHandler {
 public:
  // A function of one object.
  using VoidDelegate = std::shared_ptr<core::ScriptFunction>;

  EventTriggerListener() = default;
  EventTriggerListener(const EventTriggerListener& other);

  // The listener on `object`, added when it has none.
  static EventTriggerListener* Get(engine::SceneObject& object);

  VoidDelegate onClick;
  VoidDelegate onDown;
  VoidDelegate onEnter;
  VoidDelegate onExit;
  VoidDelegate onUp;
  VoidDelegate onSelect;
  VoidDelegate onUpdateSelect;
  VoidDelegate onDrag;
  VoidDelegate onDrop;
  VoidDelegate onDeselect;
  VoidDelegate onScroll;
  VoidDelegate onMove;
  VoidDelegate onInitializePotentialDrag;
  VoidDelegate onBeginDrag;
  VoidDelegate onEndDrag;
  VoidDelegate onSubmit;
  VoidDelegate onCancel;

  // Calls `delegate` with the object, when set.
  void Raise(const VoidDelegate& delegate);

  void OnPointerClick(engine::PointerData&) override { Raise(onClick); }
  void OnPointerDown(engine::PointerData&) override { Raise(onDown); }
  void OnPointerEnter(engine::PointerData&) override { Raise(onEnter); }
  void OnPointerExit(engine::PointerData&) override { Raise(onExit); }
  void OnPointerUp(engine::PointerData&) override { Raise(onUp); }
  void OnSelect(engine::SelectionData&) override { Raise(onSelect); }
  void OnUpdateSelected(engine::SelectionData&) override { Raise(onUpdateSelect); }
  void OnDrag(engine::PointerData&) override { Raise(onDrag); }
  void OnDrop(engine::PointerData&) override { Raise(onDrop); }
  void OnDeselect(engine::SelectionData&) override { Raise(onDeselect); }
  void OnScroll(engine::PointerData&) override { Raise(onScroll); }
  void OnMove(engine::MoveData&) override { Raise(onMove); }
  void OnInitializePotentialDrag(engine::PointerData&) override {
    Raise(onInitializePotentialDrag);
  }
  void OnBeginDrag(engine::PointerData&) override { Raise(onBeginDrag); }
  void OnEndDrag(engine::PointerData&) override { Raise(onEndDrag); }
  void OnSubmit(engine::SelectionData&) override { Raise(onSubmit); }
  void OnCancel(engine::SelectionData&) override { Raise(onCancel); }

 protected:
  void OnDestroy() override;
};

}  // namespace scripting
