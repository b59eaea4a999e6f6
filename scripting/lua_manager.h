#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/base.h"
#include "core/script_host.h"
#include "engine/routine.h"
#include "scripting/bind/ref.h"
#include "scripting/bind/state.h"

namespace scripting {

class Coroutines;
class LuaLoader;
class LuaLooper;
class ScriptBundleConfig;

// The Lua host, registered as "LuaManager": owns the one Lua state, makes each space's scripts
// reachable (loose files or script bundles), starts the lobby's main script and the frame pump,
// tells the scripts when a scene was loaded, and runs script files and functions for the shell.
class LuaManager : public core::Manager, public core::ScriptHost {
 public:
  static inline const std::string kLobby = "Lobby";
  // The support library's module, loaded when the runtime starts.
  static inline const std::string kRuntimeModule = "hallshell/runtime";

  LuaManager();
  ~LuaManager() override;

  // core::ScriptHost. CallFunction and DoFile throw bind::ScriptError (message and traceback)
  // when the Lua code raises an error; DoFile also for a script that cannot be found.
  std::optional<core::ScriptValues> CallFunction(const std::string& funcName,
                                                 const core::ScriptValues& args) override;
  void InitStart(const std::string& space, std::function<void()> func) override;
  void DoFile(const std::string& filename) override;
  void LuaGC() override;
  void Close() override;

  // The state, or nullptr once closed.
  bind::LuaState* state() { return lua.get(); }
  LuaLoader* script_loader() { return loader.get(); }
  bool lobby_started() const { return lobby_started_; }
  // Whether the scripts' "Main" was called and returned without an error.
  bool main_ran() const { return main_ran_; }
  // Replaces where bundle mode reads a space's list of script bundles (the asset manager).
  void SetBundleConfig(std::unique_ptr<ScriptBundleConfig> config);

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  void AddSearchPaths(const std::string& space);
  engine::Routine RegisterScriptBundles(std::string space, std::function<void()> func);
  // Step 3 of InitStart and the callback.
  void FinishStart(const std::string& space, const std::function<void()>& func);
  void StartLobby();
  void RunMain();
  void StartLooper();
  void OnLevelWasLoaded(int build_index);
  void InstallLoader();

  std::unique_ptr<LuaLoader> loader;
  std::unique_ptr<bind::LuaState> lua;
  engine::Ref<LuaLooper> loop;
  bind::LuaRef levelLoaded;
  std::unique_ptr<Coroutines> coroutines_;
  std::unique_ptr<ScriptBundleConfig> bundle_config_;
  int scene_listener_ = 0;
  bool lobby_started_ = false;
  bool main_ran_ = false;
};

}  // namespace scripting
