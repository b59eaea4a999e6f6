#include "scripting/behaviours/lua_behaviour.h"

#include <memory>

#include "core/util.h"
#include "engine/log.h"
#include "engine/scene_object.h"
#include "scripting/behaviours/script_value.h"

namespace scripting {
namespace {

constexpr std::string_view kCloneSuffix = "(Clone)";

// The events of every frame and fixed step.
const bind::FieldName kFixedUpdate{"FixedUpdate"};
const bind::FieldName kUpdate{"Update"};
const bind::FieldName kLateUpdate{"LateUpdate"};
const bind::FieldName kOnGui{"OnGUI"};

// Searches from the start after each removal, so repeated suffixes all go: "Door(Clone)(Clone)"
// becomes "Door(Clone)", then "Door". A match in the middle of the name is removed too.
std::string WithoutCloneSuffix(std::string name) {
  for (auto at = name.find(kCloneSuffix); at != std::string::npos; at = name.find(kCloneSuffix))
    name.erase(at, kCloneSuffix.size());
  return name;
}

}  // namespace

// A clone made after Init inherits the resolved name, not "default", so its own object name no
// longer matters.
LuaBehaviour::LuaBehaviour(const LuaBehaviour& other)
    : engine::Copyable<LuaBehaviour, core::View>(other), luafile(other.luafile) {}

bool LuaBehaviour::CallLuaScriptFunc(const char* funcName, const core::ScriptValue& obj1,
                                     const core::ScriptValue& obj2) {
  return CallNamed(funcName, funcName, {obj1, obj2});
}

bool LuaBehaviour::CallLuaScriptFunc(const bind::FieldName& funcName, const core::ScriptValue& obj1,
                                     const core::ScriptValue& obj2) {
  return CallNamed(funcName, funcName.text(), {obj1, obj2});
}

bool LuaBehaviour::CallLuaScriptFuncWithoutArguments(const char* funcName) {
  return CallNamed(funcName, funcName, {});
}

template <class Name>
bool LuaBehaviour::CallNamed(const Name& funcName, const char* text,
                             const core::ScriptValues& args) {
  // The function may rebind the table, or destroy this component and its object (a scene change
  // destroys at once): all of them stay alive until the call returns.
  const bind::LuaTable table = luaScript;
  if (!table) return false;
  const auto keep = shared_from_this();
  const auto host = scene_object()->shared_from_this();
  const bind::CallResult result = table.CallField(funcName, args);
  if (result.failed())
    engine::Log::Error(std::string("Lua error in ") + text + " of " + host->name() + ": " +
                       result.error);
  return !result.missing();
}

// Resolves once: after "default" has been replaced, renaming the object leaves luafile as it is.
void LuaBehaviour::Init() {
  if (luafile == "default") luafile = WithoutCloneSuffix(scene_object()->name());
}

core::ScriptValue LuaBehaviour::HostObject() const {
  return ObjectValue(scene_object());
}

void LuaBehaviour::OnCreate() {
  Init();
  CallLuaScriptFunc("Awake", HostObject());
}

void LuaBehaviour::OnEnable() {
  CallLuaScriptFunc("OnEnable");
}

void LuaBehaviour::OnFirstFrame() {
  CallLuaScriptFunc("Start");
}

void LuaBehaviour::OnFixedStep() {
  CallLuaScriptFunc(kFixedUpdate);
}

void LuaBehaviour::OnFrame() {
  CallLuaScriptFunc(kUpdate);
}

void LuaBehaviour::OnLateFrame() {
  CallLuaScriptFunc(kLateUpdate);
}

void LuaBehaviour::OnDisable() {
  CallLuaScriptFunc("OnDisable");
}

void LuaBehaviour::OnGui() {
  CallLuaScriptFunc(kOnGui);
}

void LuaBehaviour::OnDestroy() {
  // Must come before the table is dropped, or the script would miss its own "OnDestroy".
  CallLuaScriptFunc("OnDestroy");
  // Frees the table for collection; events delivered after this reach no Lua function.
  luaScript = bind::LuaTable();
}

void LuaBehaviour::OnPause(bool paused) {
  CallLuaScriptFunc("OnApplicationPause", paused);
}

void LuaBehaviour::OnFocus(bool focused) {
  CallLuaScriptFunc("OnApplicationFocus", focused);
}

void LuaBehaviour::OnQuit() {
  CallLuaScriptFunc("OnApplicationQuit");
}

template <class Derived>
void ObjectBaseBehaviour<Derived>::Initialize(const bind::LuaTable& table) {
  if (!table) {
    OnCreate();
    return;
  }
  // This path touches neither isAwaked nor luafile, so every call with a table runs that table's
  // "Awake".
  this->luaScript = table;
  this->CallLuaScriptFunc("Awake", this->HostObject());
}

template <class Derived>
void ObjectBaseBehaviour<Derived>::OnCreate() {
  if (isAwaked) return;
  // Set before any script runs, so a script that re-enters through Initialize with an empty table
  // returns at once instead of recursing.
  isAwaked = true;
  this->Init();
  if (this->luafile != "none") BindFromObjectBase();
  // Also reached for "none" or after a failed lookup; it then calls a table assigned earlier, if
  // there is one.
  this->CallLuaScriptFunc("Awake", this->HostObject());
}

template <class Derived>
void ObjectBaseBehaviour<Derived>::BindFromObjectBase() {
  std::optional<core::ScriptValues> results;
  try {
    results = core::Util::CallMethod("", "ObjectBase", {this->luafile});
  } catch (const std::exception& e) {
    engine::Log::Warning("can not found luafile:" + this->luafile + "\n err:" + e.what());
    // An exception or an empty result keeps the current table, whereas a first result of another
    // type clears it below.
    return;
  }
  if (!results || results->empty()) return;
  const auto* value = std::get_if<std::any>(&results->front());
  // The pointer form of any_cast yields nullptr on a type mismatch instead of throwing.
  const auto* table = value ? std::any_cast<bind::LuaTable>(value) : nullptr;
  this->luaScript = table ? *table : bind::LuaTable();
}

// The template bodies live here and the header declares these instances extern, so a further kind
// needs a line in both places.
template class ObjectBaseBehaviour<LuaScriptBehaviour>;
template class ObjectBaseBehaviour<LuaObjectBehaviour>;

}  // namespace scripting
