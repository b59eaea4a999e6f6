#pragma once

#include <string>

#include "core/base.h"
#include "core/script_host.h"
#include "scripting/bind/ref.h"

namespace scripting {

// A component bound to a Lua table: on each engine event it calls the table's function of that
// event's name ("Awake", "Update", ...). This base kind never looks a table up; it forwards events
// once a script has assigned `luaScript`. A copy made for a cloned object keeps `luafile` and
// starts unbound.
class LuaBehaviour : public engine::Copyable<LuaBehaviour, core::View> {
 public:
  LuaBehaviour() = default;
  LuaBehaviour(const LuaBehaviour& other);

  bind::LuaTable luaScript;
  std::string luafile = "default";

  // Calls the field `funcName` of `luaScript` with exactly the two arguments (the table itself is
  // not passed), looking it up afresh. False when there is no table or no such function. A Lua
  // error is logged with its traceback and ends only this call.
  bool CallLuaScriptFunc(const char* funcName, const core::ScriptValue& obj1 = {},
                         const core::ScriptValue& obj2 = {});
  // The same for the events of every frame, whose names stay interned in the state.
  bool CallLuaScriptFunc(const bind::FieldName& funcName, const core::ScriptValue& obj1 = {},
                         const core::ScriptValue& obj2 = {});
  // Resolves the script name: "default" becomes the host object's name without "(Clone)".
  void Init();

 protected:
  core::ScriptValue HostObject() const;
  // Calls the field `funcName` of `luaScript` with no arguments at all (for notifications that
  // pass none), as CallLuaScriptFunc does otherwise.
  bool CallLuaScriptFuncWithoutArguments(const char* funcName);

 private:
  template <class Name>
  bool CallNamed(const Name& funcName, const char* text, const core::ScriptValues& args);

 protected:
  void OnCreate() override;
  void OnEnable() override;
  void OnFirstFrame() override;
  void OnFixedStep() override;
  void OnFrame() override;
  void OnLateFrame() override;
  void OnDisable() override;
  void OnGui() override;
  void OnDestroy() override;
  void OnPause(bool paused) override;
  void OnFocus(bool focused) override;
  void OnQuit() override;
};

// The kinds that ask the scripts for their table: once per component, the creation hook calls
// the global "ObjectBase" with the script name and binds the table it returns (unless the name
// is "none"), then calls "Awake". `Initialize` hands a table over directly.
template <class Derived>
class ObjectBaseBehaviour : public engine::Copyable<Derived, LuaBehaviour> {
 public:
  ObjectBaseBehaviour() = default;
  // A copy for a cloned object runs its own creation.
  ObjectBaseBehaviour(const ObjectBaseBehaviour& other)
      : engine::Copyable<Derived, LuaBehaviour>(other) {}

  bool isAwaked = false;

  // With a table: binds it and calls its "Awake" with the host object. Without one: runs the
  // creation hook, which does nothing once it has run.
  virtual void Initialize(const bind::LuaTable& table);

 protected:
  void OnCreate() override;

 private:
  // Binds the table "ObjectBase" returns for `luafile`.
  void BindFromObjectBase();
};

class LuaScriptBehaviour : public ObjectBaseBehaviour<LuaScriptBehaviour> {};
class LuaObjectBehaviour : public ObjectBaseBehaviour<LuaObjectBehaviour> {};

extern template class ObjectBaseBehaviour<LuaScriptBehaviour>;
extern template class ObjectBaseBehaviour<LuaObjectBehaviour>;

}  // namespace scripting
