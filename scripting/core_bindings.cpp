// The application core's script-visible classes: Util, AppConst, GameManager, Base, Manager,
// View. They are bound here rather than in core/ because the core sits below the binding
// mechanism (it knows only the engine layer); the engine's classes are bound here for the same
// reason (engine_bindings.cpp).
#include "core/app_const.h"
#include "core/base.h"
#include "core/game_manager.h"
#include "core/message.h"
#include "core/util.h"
#include "engine/bundle/sprite_asset.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "scripting/bind/area.h"

namespace {

using core::Util;
using engine::SceneObject;
using engine::Transform;

// Maps a null object to a null transform, so the object overloads below can rely on the one null
// check in OnTransform. The pointer refers to the object's own transform, not to a copy.
Transform* TransformOf(SceneObject* go) {
  return go ? &go->transform() : nullptr;
}

// Every transform operation accepts the object or its transform; a missing one does nothing.
template <void (*Op)(Transform*, const glm::vec3&)>
void OnTransform(Transform* t, const glm::vec3& v) {
  // Op is a template argument, so each Util function gets its own instantiation, and it is called
  // with a non-null transform on this path.
  if (t) Op(t, v);
}

// The transform family: object or transform, with a vector or x, y, z (for the rotations a
// vector is a direction, x, y, z are angles).
template <class B, void (*WithVector)(Transform*, const glm::vec3&),
          void (*WithAngles)(Transform*, const glm::vec3&)>
void BindTransformOp(B& util, const char* name) {
  // Registers four overloads under one name: object or transform, each with a vector or three
  // numbers. Taking both functions as template arguments keeps the lambdas free of captures.
  util.Static(name,
              [](SceneObject* go, glm::vec3 v) { OnTransform<WithVector>(TransformOf(go), v); },
              {"go", "v"})
      .Static(name, [](Transform* t, glm::vec3 v) { OnTransform<WithVector>(t, v); }, {"t", "v"})
      .Static(name,
              [](SceneObject* go, float x, float y, float z) {
                // The braces build a glm::vec3, so for SetRotation the script call (go, 0, 90, 0)
                // hands SetRotationEuler the vector (0, 90, 0).
                OnTransform<WithAngles>(TransformOf(go), {x, y, z});
              },
              {"go", "x", "y", "z"})
      .Static(name,
              [](Transform* t, float x, float y, float z) {
                // Same path as the object form without TransformOf; a null transform still ends in
                // OnTransform.
                OnTransform<WithAngles>(t, {x, y, z});
              },
              {"t", "x", "y", "z"});
}

}  // namespace

// The body works on the registry that the macro provides. Base, Manager, View and GameManager each
// name their parent as the second template argument, so a new class in that chain needs its C++
// parent given there too.
HALLSHELL_BINDINGS(scripting_core) {
  using namespace scripting::bind;

  // Held in a variable because the transform helpers below add to the same builder after this
  // first chain ends; decltype(util) gives them its type.
  auto util = registry.Class<Util>("Util");
  // Where a name appears twice, the entries differ in parameter types: Child, Peer and ClearChild
  // each accept a SceneObject or a Transform. Select picks the C++ overload by its signature,
  // since the address of an overloaded function is ambiguous by itself. Small lambdas fill in
  // omitted optional arguments.
  util.Constructor<>()
      .Static("Int", &Util::Int, {"o"})
      .Static("Float", &Util::Float, {"o"})
      .Static("Long", &Util::Long, {"o"})
      .Static("RandomInt", &Util::RandomInt, {"min", "max"})
      .Static("RandomFloat", &Util::RandomFloat, {"min", "max"})
      .Static("Uid", &Util::Uid, {"uid"})
      .Static("GetTime", &Util::GetTime)
      .Static("GetUnix", &Util::GetUnix)
      .Static("Child", Select<SceneObject*(SceneObject*, const std::string&)>(&Util::Child),
              {"go", "subnode"})
      .Static("Child", Select<SceneObject*(Transform*, const std::string&)>(&Util::Child),
              {"go", "subnode"})
      .Static("Peer", Select<SceneObject*(SceneObject*, const std::string&)>(&Util::Peer),
              {"go", "subnode"})
      .Static("Peer", Select<SceneObject*(Transform*, const std::string&)>(&Util::Peer),
              {"go", "subnode"})
      .Static("MD5", &Util::MD5, {"source"})
      .Static("md5file", &Util::md5file, {"file"})
      .Static("GetFiles", &Util::GetFiles, {"dir"})
      .Static("md5Directory", &Util::md5Directory, {"path", "bRecursive"})
      .Static("ClearChild", &Util::ClearChild, {"go"})
      .Static("ClearChild", [](SceneObject* go) { Util::ClearChild(TransformOf(go)); }, {"go"})
      .Static("ResourcesLoadSprite", &Util::ResourcesLoadSprite, {"name"})
      .Static("ClearMemory", &Util::ClearMemory)
      .Static("GetRelativePath", &Util::GetRelativePath)
      .Static("GetFileText", &Util::GetFileText, {"path"})
      .Static("AppContentPath", &Util::AppContentPath)
      .Static("Log", &Util::Log, {"str"})
      .Static("LogWarning", &Util::LogWarning, {"str"})
      .Static("LogError", &Util::LogError, {"str"})
      .Static("CheckRuntimeFile", &Util::CheckRuntimeFile)
      .Static("CallMethod",
              [](const std::string& module, const std::string& func,
                 std::optional<core::ScriptValues> args) {
                // Omitted args become an empty list, so Util::CallMethod needs no separate case
                // for a missing one.
                return Util::CallMethod(module, func, args ? *args : core::ScriptValues{});
              },
              {"module", "func", "args"})
      .Static("CheckEnvironment", &Util::CheckEnvironment)
      .Static("DirectorySize", &Util::DirectorySize, {"filePath"})
      .Static("FileSize", &Util::FileSize, {"filePath"})
      .Static("LocalGameList", &Util::LocalGameList)
      .Static("PushLuaFunctionCallRunInDelay",
              [](double delayed, std::shared_ptr<core::ScriptFunction> func,
                 std::optional<core::ScriptValue> param) {
                // The function pointer is moved on, so this lambda keeps no share of it. An
                // omitted param becomes a default-constructed ScriptValue.
                Util::PushLuaFunctionCallRunInDelay(delayed, std::move(func),
                                                    param ? *param : core::ScriptValue{});
              },
              {"delayed", "func", "param"})
      .Static("Kill", &Util::Kill, {"path"})
      .Static("Multiplatform",
              [](LuaTable luaTable, std::optional<core::ScriptValue> luaValue) {
                // Calls the table's "android" field with one argument whether or not the script
                // passed luaValue; an omitted one is replaced by a default ScriptValue.
                const CallResult result = luaTable.CallField(
                    "android", core::ScriptValues{luaValue ? *luaValue : core::ScriptValue{}});
                // CallField reports a failure in its result instead of throwing, so without this
                // line the script would carry on unaware of the error.
                if (result.failed()) throw std::runtime_error(result.error);
              },
              {"luaTable", "luaValue"})
      .StaticProperty("DataPath", &Util::DataPath)
      .StaticProperty("NetAvailable", &Util::NetAvailable)
      .StaticProperty("IsWifi", &Util::IsWifi);
  // A position means the same as a vector or as three numbers, so one function fills both slots.
  BindTransformOp<decltype(util), &Util::SetPos, &Util::SetPos>(util, "SetPos");
  BindTransformOp<decltype(util), &Util::SetLocalPos, &Util::SetLocalPos>(util, "SetLocalPos");
  BindTransformOp<decltype(util), &Util::SetScale, &Util::SetScale>(util, "SetScale");
  // The two slots differ here: the first serves the vector form, the second the x, y, z form. Both
  // have the same type, so swapping them would still compile and would mix up directions and
  // angles.
  BindTransformOp<decltype(util), &Util::SetRotation, &Util::SetRotationEuler>(util, "SetRotation");
  BindTransformOp<decltype(util), &Util::SetLocalRotation, &Util::SetLocalRotationEuler>(
      util, "SetLocalRotation");
  // Rotate: an object with a vector or x, y, z; a transform with x, y, z.
  util.Static("Rotate",
              [](SceneObject* go, glm::vec3 v) { OnTransform<&Util::Rotate>(TransformOf(go), v); },
              {"go", "v"})
      .Static("Rotate",
              [](SceneObject* go, float x, float y, float z) {
                // Both argument forms end in the same Util::Rotate, so Rotate(go, 0, 90, 0) equals
                // Rotate(go, v) with v = (0, 90, 0). Unlike in SetRotation, the vector is not
                // routed to a different function.
                OnTransform<&Util::Rotate>(TransformOf(go), {x, y, z});
              },
              {"go", "x", "y", "z"})
      .Static("Rotate",
              [](Transform* t, float x, float y, float z) {
                OnTransform<&Util::Rotate>(t, {x, y, z});
              },
              {"t", "x", "y", "z"})
      .Static("SetLocalEulerAngles",
              [](SceneObject* go, float x, float y, float z) {
                // This name has no vector form; the three numbers are packed into one vector for
                // Util.
                OnTransform<&Util::SetLocalEulerAngles>(TransformOf(go), {x, y, z});
              },
              {"go", "x", "y", "z"})
      .Static("SetLocalEulerAngles",
              [](Transform* t, float x, float y, float z) {
                OnTransform<&Util::SetLocalEulerAngles>(t, {x, y, z});
              },
              {"t", "x", "y", "z"});

  using core::AppConst;
  // The entry kinds take different things: StaticField the address of a static member, Constant
  // the value itself, and StaticProperty a single accessor with no setter beside it.
  registry.Class<AppConst>("AppConst")
      .Constructor<>()
      .StaticProperty("AppName", &AppConst::AppName)
      .StaticProperty("LuaTempDir", &AppConst::LuaTempDir)
      .StaticProperty("AppPrefix", &AppConst::AppPrefix)
      .StaticProperty("ExtName", &AppConst::ExtName)
      .StaticProperty("AssetDir", &AppConst::AssetDir)
      .StaticField("KINDID", &AppConst::KINDID)
      .StaticField("FKINDID", &AppConst::FKINDID)
      .StaticField("ChannelId", &AppConst::ChannelId)
      .StaticField("Version", &AppConst::Version)
      .StaticField("buildVersion", &AppConst::buildVersion)
      .StaticField("MobileMachine", &AppConst::MobileMachine)
      .StaticField("MobileSysType", &AppConst::MobileSysType)
      .StaticField("Loader", &AppConst::Loader)
      .StaticProperty("DebugMode", &AppConst::DebugMode)
      .StaticField("UpdateMode", &AppConst::UpdateMode)
      .StaticProperty("LuaByteMode", &AppConst::LuaByteMode)
      .StaticProperty("LuaBundleMode", &AppConst::LuaBundleMode)
      .StaticProperty("FrameworkRoot", &AppConst::FrameworkRoot)
      .StaticField("WebUrl", &AppConst::WebUrl)
      .StaticField("InitUrl", &AppConst::InitUrl)
      .Constant("TimerInterval", AppConst::TimerInterval)
      .Constant("GameFrameRate", AppConst::GameFrameRate);

  // The parent named here, Behaviour, is registered by the scripting_engine block. GameMgr is
  // given a getter and no setter.
  registry.Class<core::Base, engine::Behaviour>("Base").Property("GameMgr", &core::Base::GameMgr);
  // Adds no members of its own, but supplies the link between Base and GameManager in the class
  // chain.
  registry.Class<core::Manager, core::Base>("Manager");
  // Scripts pass a name and an optional body; the lambda builds the core::Message that OnMessage
  // expects.
  registry.Class<core::View, core::Base>("View").Method(
      "OnMessage",
      [](core::View& view, const std::string& name, std::optional<std::any> body) {
        // An omitted body arrives as an empty std::any, on which a std::any_cast to a value
        // throws, so a handler has to allow for it.
        view.OnMessage(core::Message(name, body ? *body : std::any{}));
      },
      {"name", "body"});

  using core::GameManager;
  // The methods are passed as member pointers, so their parameter types follow GameManager's
  // declarations. The two fields are static and therefore shared by every instance.
  registry.Class<GameManager, core::Manager>("GameManager")
      .Method("Initialize", &GameManager::Initialize)
      .Method("CheckExtractResource", &GameManager::CheckExtractResource, {"space"})
      .Method("OnResourceInited", &GameManager::OnResourceInited, {"space"})
      .Method("OnInitialize", &GameManager::OnInitialize, {"space"})
      .Method("Update", &GameManager::Update)
      .StaticField("flag", &GameManager::flag)
      .StaticField("isNetwork", &GameManager::isNetwork);
}
