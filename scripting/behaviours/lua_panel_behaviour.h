#pragma once

#include <map>
#include <memory>
#include <string>

#include "core/script_host.h"
#include "engine/object.h"
#include "scripting/behaviours/lua_behaviour.h"

namespace engine {
class SceneObject;
}

namespace scripting {

// How a control's binding sounds: whether it plays an effect, and which.
struct PanelSound {
  bool IsPlaySound = true;
  std::string soundname = "LobbyBtn";
};

// The component on the root object of a UI panel. It binds the panel to the Lua table that
// "Panels"."Require" returns for the panel's name, forwards the engine's events and the panel
// manager's notifications to it, and binds Lua functions to the panel's controls: one binding
// per control, replaced, removed and released with the panel. Buttons, sliders and toggles play
// a click effect through the sound manager after their Lua function returns.
class LuaPanelBehaviour : public engine::Copyable<LuaPanelBehaviour, LuaBehaviour> {
 public:
  using LuaFunc = std::shared_ptr<core::ScriptFunction>;

  using Sound = PanelSound;

  LuaPanelBehaviour() = default;
  // A copy for a cloned panel binds its own table and starts without control bindings.
  LuaPanelBehaviour(const LuaPanelBehaviour& other);

  // The panel manager's notifications: Display activates the panel's object and then tells its
  // table; Hiding tells the table and then deactivates the object; TopPush (the panel is being
  // covered by a pop-up or top panel) and TopPop (uncovered) only tell the table.
  void Display();
  void TopPush();
  void TopPop();
  void Hiding();

  // Binds `luafunc` to the control on `go`, replacing the control's earlier binding. The
  // function receives the control object, the new value where the control has one, and `param`.
  void AddClick(engine::SceneObject* go, LuaFunc luafunc, core::ScriptValue param = {},
                Sound sound = {});
  void AddSlider(engine::SceneObject* go, LuaFunc luafunc, core::ScriptValue param = {},
                 Sound sound = {});
  void AddToggle(engine::SceneObject* go, LuaFunc luafunc, core::ScriptValue param = {},
                 Sound sound = {});
  // Input fields play no effect.
  void AddInputFieldValueChanged(engine::SceneObject* go, LuaFunc luafunc,
                                 core::ScriptValue param = {});
  void AddInputFieldEndEdit(engine::SceneObject* go, LuaFunc luafunc, core::ScriptValue param = {});

  // Removes the run-time listeners of every control on `go` and forgets its binding.
  void RemoveEventBeforeAdd(engine::SceneObject* go);
  // Releases the binding's function; the control's listener stays but calls nothing.
  void RemoveEvent(engine::SceneObject* go);
  // Releases every binding's function.
  void ClearEvent();

  // Controls with a binding (also those whose control was missing).
  int binding_count() const { return static_cast<int>(buttons.size()); }

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  struct Binding {
    engine::Ref<engine::SceneObject> control;
    LuaFunc luafunc;
  };
  // Checks the arguments, replaces an earlier binding and records the new one; false when the
  // arguments are empty.
  bool Record(engine::SceneObject* go, const LuaFunc& luafunc);
  // Records the binding and listens to `event` of the control of kind Control on `go`; the
  // warning when there is no such control.
  template <class Control, class Event>
  void Add(engine::SceneObject* go, LuaFunc luafunc, core::ScriptValue param,
           std::optional<Sound> sound, Event Control::*event, const char* warning);

  // Control object (by instance id) -> its binding.
  std::map<int, Binding> buttons;
};

// Registers the template component type "LuaPanelBehaviour" (property "luafile").
void RegisterPanelTemplateType();

}  // namespace scripting
