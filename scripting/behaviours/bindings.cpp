// Script-visible classes of the Lua-bound behaviours, and of the engine's physics pieces that
// their events hand to the scripts (colliders, bodies, collision records) plus the camera.
#include <optional>

#include "engine/bundle/texture_asset.h"
#include "engine/physics/camera.h"
#include "engine/physics/collider.h"
#include "engine/physics/contacts.h"
#include "scripting/behaviours/event_behaviours.h"
#include "scripting/behaviours/function_behaviours.h"
#include "scripting/behaviours/lua_behaviour.h"
#include "scripting/behaviours/lua_panel_behaviour.h"
#include "scripting/bind/area.h"

namespace {

using namespace scripting;
using namespace scripting::bind;

constexpr const char* kEngine = "Engine";

void BindEventTriggerListener(Registry& registry) {
  using Listener = EventTriggerListener;
  auto b = registry.Class<Listener, engine::Behaviour>("EventTriggerListener");
  b.Addable()
      .Static("Get",
              [](engine::SceneObject* object) { return object ? Listener::Get(*object) : nullptr; },
              {"object"})
      // In Lua the delegate is the function itself.
      .Static("VoidDelegate", [](Listener::VoidDelegate fn) { return fn; }, {"func"});
  // The events in the order of their functions; a script may raise one itself (the event data
  // it may pass is not needed).
  struct Event {
    const char* method;
    const char* field;
    Listener::VoidDelegate Listener::*delegate;
  };
  static constexpr Event kEvents[] = {
      {"OnPointerClick", "onClick", &Listener::onClick},
      {"OnPointerDown", "onDown", &Listener::onDown},
      {"OnPointerEnter", "onEnter", &Listener::onEnter},
      {"OnPointerExit", "onExit", &Listener::onExit},
      {"OnPointerUp", "onUp", &Listener::onUp},
      {"OnSelect", "onSelect", &Listener::onSelect},
      {"OnUpdateSelected", "onUpdateSelect", &Listener::onUpdateSelect},
      {"OnDrag", "onDrag", &Listener::onDrag},
      {"OnDrop", "onDrop", &Listener::onDrop},
      {"OnDeselect", "onDeselect", &Listener::onDeselect},
      {"OnScroll", "onScroll", &Listener::onScroll},
      {"OnMove", "onMove", &Listener::onMove},
      {"OnInitializePotentialDrag", "onInitializePotentialDrag",
       &Listener::onInitializePotentialDrag},
      {"OnBeginDrag", "onBeginDrag", &Listener::onBeginDrag},
      {"OnEndDrag", "onEndDrag", &Listener::onEndDrag},
      {"OnSubmit", "onSubmit", &Listener::onSubmit},
      {"OnCancel", "onCancel", &Listener::onCancel},
  };
  for (const Event& event : kEvents) {
    b.Method(event.method,
             [delegate = event.delegate](Listener& self, std::optional<LuaRef>) {
               self.Raise(self.*delegate);
             },
             {"eventData"});
    b.Field(event.field, event.delegate);
  }
  b.Doc("The UI events of its object call the on... functions with the object.");
}

// Both table-binding kinds offer Initialize(table); without a table (or with nil) it runs the
// creation hook.
template <class T>
void BindInitialize(ClassBuilder<T> builder) {
  // std::optional lets scripts leave the argument out; Initialize then receives a
  // default-constructed LuaTable.
  builder.Method(
      "Initialize",
      [](T& self, std::optional<LuaTable> table) { self.Initialize(table.value_or(LuaTable())); },
      {"table"});
}

// The panel component: the four notifications and the control bindings with their defaults.
void BindPanel(Registry& registry) {
  using Panel = LuaPanelBehaviour;
  using Func = Panel::LuaFunc;
  using Param = std::optional<core::ScriptValue>;
  // The Add operations of controls that sound: the trailing arguments may be left out.
  using Sounding = void (Panel::*)(engine::SceneObject*, Func, core::ScriptValue, Panel::Sound);
  auto sounding = [](Sounding add) {
    return [add](Panel& self, engine::SceneObject* go, Func luafunc, Param param,
                 std::optional<bool> IsPlaySound, std::optional<std::string> soundname) {
      Panel::Sound sound;
      if (IsPlaySound) sound.IsPlaySound = *IsPlaySound;
      if (soundname) sound.soundname = *soundname;
      (self.*add)(go, std::move(luafunc), param.value_or(core::ScriptValue{}), std::move(sound));
    };
  };
  const Params sounding_params = {"go", "luafunc", "param", "IsPlaySound", "soundname"};
  using Silent = void (Panel::*)(engine::SceneObject*, Func, core::ScriptValue);
  auto silent = [](Silent add) {
    return [add](Panel& self, engine::SceneObject* go, Func luafunc, Param param) {
      (self.*add)(go, std::move(luafunc), param.value_or(core::ScriptValue{}));
    };
  };
  const Params silent_params = {"go", "luafunc", "param"};
  registry.Class<Panel, LuaBehaviour>("LuaPanelBehaviour")
      .Addable()
      .Method("Display", &Panel::Display)
      .Method("TopPush", &Panel::TopPush)
      .Method("TopPop", &Panel::TopPop)
      .Method("Hiding", &Panel::Hiding)
      .Method("AddClick", sounding(&Panel::AddClick), sounding_params)
      .Method("AddSlider", sounding(&Panel::AddSlider), sounding_params)
      .Method("AddToggle", sounding(&Panel::AddToggle), sounding_params)
      .Method("AddInputFieldValueChanged", silent(&Panel::AddInputFieldValueChanged), silent_params)
      .Method("AddInputFieldEndEdit", silent(&Panel::AddInputFieldEndEdit), silent_params)
      .Method("RemoveEvent", &Panel::RemoveEvent, {"go"})
      .Method("RemoveEventBeforeAdd", &Panel::RemoveEventBeforeAdd, {"go"})
      .Method("ClearEvent", &Panel::ClearEvent)
      .Doc(
          "The component on a panel's root object: binds the table Panels.Require(name) returns, "
          "tells it Display, TopPush, TopPop and Hiding, and binds Lua functions to the panel's "
          "controls, one per control (a second Add replaces the first). Buttons, sliders and "
          "toggles play the effect soundname (\"LobbyBtn\") after the function returns, unless "
          "IsPlaySound is false.");
}

// Serves the 3D and the 2D record alike, as both have collider and rigidbody members read through
// get().
template <class Record>
void BindCollisionRecord(Registry& registry, const char* name) {
  // The properties are given as getters only. sceneObject is derived from the collider and is null
  // when there is none, so reading it needs no earlier test of the collider.
  registry.Class<Record>(name, kEngine)
      .Property("collider", [](const Record& r) { return r.collider.get(); })
      .Property("rigidbody", [](const Record& r) { return r.rigidbody.get(); })
      .Property("sceneObject",
                [](const Record& r) { return r.collider ? r.collider->scene_object() : nullptr; })
      .Doc("What one side of a collision learns about the other side.");
}

void BindPhysics(Registry& registry) {
  // isTrigger is bound once on the common base. ColliderBase, Collider and Collider2D are not
  // marked Addable; the four concrete shapes below are.
  registry.Class<engine::ColliderBase, engine::Behaviour>("ColliderBase", kEngine)
      .Field("isTrigger", &engine::ColliderBase::is_trigger);
  // attachedRigidbody is bound separately for the 3D and the 2D branch, because each class has its
  // own attached_body.
  registry.Class<engine::Collider, engine::ColliderBase>("Collider", kEngine)
      .Property("attachedRigidbody", &engine::Collider::attached_body);
  registry.Class<engine::Collider2D, engine::ColliderBase>("Collider2D", kEngine)
      .Property("attachedRigidbody", &engine::Collider2D::attached_body);
  // Box and sphere are placed by center, their 2D counterparts by offset, so a script cannot treat
  // the two families alike.
  registry.Class<engine::BoxCollider, engine::Collider>("BoxCollider", kEngine)
      .Addable()
      .Field("center", &engine::BoxCollider::center)
      .Field("size", &engine::BoxCollider::size);
  registry.Class<engine::SphereCollider, engine::Collider>("SphereCollider", kEngine)
      .Addable()
      .Field("center", &engine::SphereCollider::center)
      .Field("radius", &engine::SphereCollider::radius);
  registry.Class<engine::BoxCollider2D, engine::Collider2D>("BoxCollider2D", kEngine)
      .Addable()
      .Field("offset", &engine::BoxCollider2D::offset)
      .Field("size", &engine::BoxCollider2D::size);
  registry.Class<engine::CircleCollider2D, engine::Collider2D>("CircleCollider2D", kEngine)
      .Addable()
      .Field("offset", &engine::CircleCollider2D::offset)
      .Field("radius", &engine::CircleCollider2D::radius);
  // The bodies bind no members of their own. Scripts can add them, and meet them again through
  // attachedRigidbody or a collision record's rigidbody.
  registry.Class<engine::Rigidbody, engine::Component>("Rigidbody", kEngine).Addable();
  registry.Class<engine::Rigidbody2D, engine::Component>("Rigidbody2D", kEngine).Addable();
  BindCollisionRecord<engine::Collision>(registry, "Collision");
  BindCollisionRecord<engine::Collision2D>(registry, "Collision2D");
  // Several script names differ from the members behind them: nearClipPlane is near_clip and rect
  // is viewport. Renaming a member leaves scripts working as long as the string stays.
  registry.Class<engine::Camera, engine::Behaviour>("Camera", kEngine)
      .Addable()
      .Field("orthographic", &engine::Camera::orthographic)
      .Field("orthographicSize", &engine::Camera::orthographic_size)
      .Field("fieldOfView", &engine::Camera::field_of_view)
      .Field("nearClipPlane", &engine::Camera::near_clip)
      .Field("farClipPlane", &engine::Camera::far_clip)
      .Field("depth", &engine::Camera::depth)
      .Field("cullingMask", &engine::Camera::culling_mask)
      .Field("rect", &engine::Camera::viewport)
      .Field("backgroundColor", &engine::Camera::background_color)
      .Field("targetTexture", &engine::Camera::target_texture);
}

}  // namespace

HALLSHELL_BINDINGS(scripting_behaviours) {
  BindPhysics(registry);

  registry.Class<LuaBehaviour, core::View>("LuaBehaviour")
      .Addable()
      .Field("luaScript", &LuaBehaviour::luaScript)
      .Field("luafile", &LuaBehaviour::luafile)
      .Doc("Calls the functions of its Lua table by event name (\"Awake\", \"Update\", ...).");
  BindInitialize(registry.Class<LuaScriptBehaviour, LuaBehaviour>("LuaScriptBehaviour")
                     .Addable()
                     .Doc("Asks ObjectBase(luafile) for its table when created."));
  BindPanel(registry);
  BindInitialize(registry.Class<LuaObjectBehaviour, LuaBehaviour>("LuaObjectBehaviour")
                     .Addable()
                     .Doc("Asks ObjectBase(luafile) for its table when created."));
  registry.Class<LuaMouseBehaviour, LuaScriptBehaviour>("LuaMouseBehaviour")
      .Addable()
      .Doc(
          "Adds OnMouseDown, OnMouseDrag, OnMouseEnter, OnMouseExit, OnMouseOver, OnMouseUp and "
          "OnMouseUpAsButton for the object's collider.");
  registry.Class<LuaTriggerBehaviour, LuaScriptBehaviour>("LuaTriggerBehaviour")
      .Addable()
      .Doc("Adds OnTriggerEnter/Stay/Exit(other) and the same ending in 2D.");
  registry.Class<LuaCollisionBehaviour, LuaScriptBehaviour>("LuaCollisionBehaviour")
      .Addable()
      .Doc("Adds OnCollisionEnter/Stay/Exit(collision) and the same ending in 2D.");
  registry.Class<LuaAnimatorBehaviour, LuaScriptBehaviour>("LuaAnimatorBehaviour")
      .Addable()
      .Doc(
          "Calls CallBack(object, value) for the animation events CallBack, CallBackString, "
          "CallBackInt, CallBackFloat and CallBackObject.");

  registry.Class<CallLuaFunctionUpdate, engine::Behaviour>("CallLuaFunctionUpdate")
      .Addable()
      .Field("updateCallBack", &CallLuaFunctionUpdate::updateCallBack)
      .Doc("Calls updateCallBack() every frame.");
  using TriggerCallBack = ColliderTriggerEventLuaCallBack;
  registry.Class<TriggerCallBack, engine::Behaviour>("ColliderTriggerEventLuaCallBack")
      .Addable()
      .Field("TriggerEnterCallback", &TriggerCallBack::TriggerEnterCallback)
      .Field("TriggerExitCallback", &TriggerCallBack::TriggerExitCallback)
      .Field("TriggerStayCallback", &TriggerCallBack::TriggerStayCallback)
      .Field("TriggerController", &TriggerCallBack::TriggerController)
      .Doc("Calls the Trigger...Callback(object, other, TriggerController) for 3D triggers.");
  BindEventTriggerListener(registry);
}
