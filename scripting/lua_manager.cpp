/*
 * Owns the Lua state with its loader, coroutines and frame looper, and starts the scripts of a
 * space. OnCreate builds the state; InitStart then makes a space's scripts reachable, at once from
 * loose folders or over several frames from bundles, and both ways meet in FinishStart. The first
 * start of the lobby also loads the runtime library, runs Main and then attaches the looper. Close
 * can run while the bundle routine is waiting, so the steps after a wait check the loader and the
 * state again.
 */
#include "scripting/lua_manager.h"

#include <algorithm>

#include "core/app_const.h"
#include "core/damaged_space.h"
#include "core/util.h"
#include "engine/bundle/safe_path.h"
#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/world.h"
#include "scripting/bind/lua_api.h"
#include "scripting/bind/stack.h"
#include "scripting/coroutines.h"
#include "scripting/lua_loader.h"
#include "scripting/lua_looper.h"
#include "scripting/script_bundle_config.h"

// The opening functions of the libraries linked into every state (LuaBitOp's luaopen_bit is
// LuaJIT's own, declared in lualib.h).
extern "C" {
int luaopen_lpeg(lua_State* L);
int luaopen_socket_core(lua_State* L);
int luaopen_cjson(lua_State* L);
int luaopen_cjson_safe(lua_State* L);
}

namespace scripting {
namespace {

// The searcher `require` uses: scripts through the loader (upvalue 1).
int LoadThroughLoader(lua_State* L) {
  const auto* loader = static_cast<const LuaLoader*>(lua_touserdata(L, lua_upvalueindex(1)));
  const char* name = luaL_checkstring(L, 1);
  std::string error;
  try {
    const std::optional<Script> script = loader->Find(name);
    if (!script) {
      lua_pushfstring(L, "\n\tno script '%s' on the search paths or in the script bundles", name);
      return 1;
    }
    // The leading "@" marks the chunk name as a file name, so messages begin like
    // "Lobby/Lobby.lua:12:".
    const std::string chunk = "@" + script->chunk_name;
    if (luaL_loadbuffer(L, script->text.data(), script->text.size(), chunk.c_str()) == 0) return 1;
    error = bind::LuaState::ErrorText(L);
  } catch (const std::exception& e) {
    error = e.what();
  }
  // A refused name, or a script that was found but does not compile, raises an error instead of
  // returning a string, so `require` stops here and does not go on searching.
  lua_pushlstring(L, error.data(), error.size());
  return lua_error(L);
}

// Calls a library's opening function in protected mode and enters the module table it returns
// in the loaded-modules table (at `loaded`) under `name`, as `require` would.
void OpenLibrary(lua_State* L, int loaded, lua_CFunction open, const char* name) {
  lua_pushcfunction(L, open);
  // One value is left either way, the library's result or the error, and each branch takes it off
  // again, so the stack ends as it began.
  if (!bind::LuaState::ProtectedCall(L, 0, 1)) {
    engine::Log::Error(std::string("cannot open the Lua library ") + name + ": " +
                       bind::LuaState::ErrorText(L));
    lua_pop(L, 1);
    return;
  }
  if (lua_istable(L, -1)) {
    lua_setfield(L, loaded, name);
  } else {
    lua_pop(L, 1);
  }
}

// LPeg, LuaBitOp and the LuaSocket core register what they register themselves; lua-cjson is
// only entered under "cjson" and "cjson.safe".
void OpenLibraries(lua_State* L) {
  lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
  const int loaded = lua_gettop(L);
  OpenLibrary(L, loaded, luaopen_lpeg, "lpeg");
  OpenLibrary(L, loaded, luaopen_bit, "bit");
  OpenLibrary(L, loaded, luaopen_socket_core, "socket.core");
  OpenLibrary(L, loaded, luaopen_cjson, "cjson");
  OpenLibrary(L, loaded, luaopen_cjson_safe, "cjson.safe");
  lua_settop(L, 0);
}

}  // namespace

LuaManager::LuaManager() : bundle_config_(std::make_unique<ResourceManagerBundleConfig>()) {}

LuaManager::~LuaManager() {
  Close();
}

void LuaManager::SetBundleConfig(std::unique_ptr<ScriptBundleConfig> config) {
  bundle_config_ = std::move(config);
}

void LuaManager::OnCreate() {
  loader = std::make_unique<LuaLoader>(core::AppConst::LuaBundleMode && !core::AppConst::DebugMode);
  lua = std::make_unique<bind::LuaState>();
  lua_State* L = lua->L();
  OpenLibraries(L);
  lua->InstallBindings();
  InstallLoader();
  coroutines_ = std::make_unique<Coroutines>(*this);
  coroutines_->Register(L);
  lua_settop(L, 0);
  scene_listener_ = engine::World::Get().AddSceneLoadedListener(
      [this](int build_index) { OnLevelWasLoaded(build_index); });
}

// Scripts are found only through the loader: `require` keeps its preload table and then asks
// the loader; the file-system and C-library searchers are removed.
void LuaManager::InstallLoader() {
  lua_State* L = lua->L();
  lua_getfield(L, LUA_GLOBALSINDEX, "package");
  lua_getfield(L, -1, "loaders");
  const int loaders = lua_gettop(L);
  // Slot 1 is the preload searcher and stays. `require` walks the list up to the first nil, so
  // afterwards it meets slot 1, then the loader in slot 2, and nothing else.
  for (int i = static_cast<int>(lua_objlen(L, loaders)); i >= 2; --i) {
    lua_pushnil(L);
    lua_rawseti(L, loaders, i);
  }
  // Lua gets only the bare address and does not keep the loader alive, so the loader must outlive
  // the state.
  lua_pushlightuserdata(L, loader.get());
  lua_pushcclosure(L, LoadThroughLoader, 1);
  lua_rawseti(L, loaders, 2);
  lua_settop(L, 0);
}

void LuaManager::OnDestroy() {
  Close();
}

// Runs from both OnDestroy and the destructor; each step clears what it handled, so a second call
// finds nothing to do. The order matters: references into the state go before the state, and the
// state goes before the loader its searcher points to.
void LuaManager::Close() {
  if (scene_listener_) {
    engine::World::Get().RemoveSceneLoadedListener(scene_listener_);
    scene_listener_ = 0;
  }
  levelLoaded.Release();
  if (LuaLooper* looper = loop.get()) {
    // Takes the table from the looper while the state still exists, without relying on when the
    // looper's own OnDestroy runs.
    looper->SetPump({});
    engine::World::Get().Destroy(looper);
  }
  loop = nullptr;
  if (coroutines_) coroutines_->StopAll();
  coroutines_.reset();
  lua.reset();
  loader.reset();
}

std::optional<core::ScriptValues> LuaManager::CallFunction(const std::string& funcName,
                                                           const core::ScriptValues& args) {
  if (!lua) return std::nullopt;
  return lua->CallByName(funcName, args);
}

void LuaManager::DoFile(const std::string& filename) {
  if (!lua) throw bind::ScriptError("the Lua host is closed; cannot run " + filename);
  std::optional<Script> script;
  try {
    script = loader->Find(filename);
  } catch (const std::invalid_argument& e) {
    throw bind::ScriptError(e.what());
  }
  if (!script) throw bind::ScriptError("cannot find the script " + filename);
  lua->Run(script->text, script->chunk_name);
}

void LuaManager::LuaGC() {
  if (lua) lua_gc(lua->L(), LUA_GCCOLLECT, 0);
}

// Without bundles `func` runs before this returns; with bundles it runs frames later, from the
// routine.
void LuaManager::InitStart(const std::string& space, std::function<void()> func) {
  if (!lua) {
    engine::Log::Error("the Lua host is closed; the scripts of " + space + " cannot start");
    return;
  }
  if (const std::string unsafe = engine::UnsafeRelativePathReason(space); !unsafe.empty()) {
    engine::Log::Error("the space name '" + space + "' is refused: " + unsafe);
    return;
  }
  AddSearchPaths(space);
  if (loader->bundle_mode()) {
    StartRoutine(RegisterScriptBundles(space, std::move(func)));
    return;
  }
  FinishStart(space, func);
}

void LuaManager::AddSearchPaths(const std::string& space) {
  if (loader->bundle_mode()) {
    loader->AddSearchPath(core::Util::DataPath() + space + "/lua");
    return;
  }
  const std::string root = core::AppConst::FrameworkRoot();
  // Earlier paths win, so for the lobby Runtime is searched before Base, and Base before the
  // space's own folder.
  if (space == kLobby) {
    loader->AddSearchPath(root + "/Runtime");
    loader->AddSearchTree(root + "/Lua/Base");
  }
  loader->AddSearchTree(root + "/Lua/" + space);
}

// The parameters are taken by value because the routine outlives the call that started it;
// references could dangle after the first wait.
engine::Routine LuaManager::RegisterScriptBundles(std::string space, std::function<void()> func) {
  const std::optional<std::string> config = bundle_config_->Load(space);
  co_await engine::EndOfFrame{};
  // Without a list the routine ends here, so neither FinishStart nor the callback runs.
  if (!config) {
    engine::Log::Error(space + "LuaBundleConfig not found");
    core::SetLocalFileListAside(space, "the script bundle list of " + space + " cannot be read");
    co_return;
  }
  std::string text = *config;
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  size_t start = 0;
  // For the lines "a" and "b" with no newline at the end (size 3), the entries are cut at 0 to 1
  // and 2 to 3; then start is 4 and the loop ends. A trailing newline only adds an empty entry,
  // which is skipped.
  while (start <= text.size()) {
    const size_t end = std::min(text.find('\n', start), text.size());
    const std::string entry = text.substr(start, end - start);
    if (!entry.empty() && loader) loader->AddBundle(space, entry);
    start = end + 1;
    co_await engine::EndOfFrame{};
  }
  FinishStart(space, func);
  bundle_config_->Release(space);
}

void LuaManager::FinishStart(const std::string& space, const std::function<void()>& func) {
  if (!lua) return;
  // The lobby starts the runtime once; a later start of the lobby, like any other space, only
  // makes its scripts reachable and runs the callback.
  if (space == kLobby && !lobby_started_) StartLobby();
  if (!func) return;
  try {
    func();
  } catch (const std::exception& e) {
    engine::Log::Error("starting the scripts of " + space + " failed: " + e.what());
  }
}

void LuaManager::StartLobby() {
  // Set before any script runs, so a start of the lobby from inside Main does not enter here
  // again.
  lobby_started_ = true;
  bind::LuaTable pump;
  try {
    // The pump is taken from the first result if that is a table. On any other result or a failure
    // it stays empty, and Main still runs.
    std::optional<core::ScriptValues> loaded = CallFunction("require", {kRuntimeModule});
    if (loaded && !loaded->empty())
      if (auto* any = std::get_if<std::any>(&loaded->front()))
        if (auto* table = std::any_cast<bind::LuaTable>(any)) pump = *table;
  } catch (const std::exception& e) {
    engine::Log::Error("the runtime support library failed to load: " + std::string(e.what()));
  }
  RunMain();
  StartLooper();
  if (loop) loop->SetPump(std::move(pump));
}

void LuaManager::RunMain() {
  try {
    DoFile("Main.lua");
  } catch (const std::exception& e) {
    engine::Log::Error("Main.lua failed: " + std::string(e.what()));
  }
  // Main is called even when Main.lua failed; no result at all is taken to mean that the function
  // does not exist.
  try {
    main_ran_ = CallFunction("Main", {}).has_value();
    if (!main_ran_) engine::Log::Error("the scripts define no global function Main");
  } catch (const std::exception& e) {
    engine::Log::Error("Main failed: " + std::string(e.what()));
  }
  lua_State* L = lua->L();
  const int top = lua_gettop(L);
  // Looked up after Main, so a handler defined there is found. The reference is taken once, so a
  // later redefinition of the global is not noticed.
  if (bind::LuaState::PushByName(L, "OnLevelWasLoaded") == LUA_TFUNCTION)
    levelLoaded = bind::LuaRef::FromStack(L, -1);
  lua_settop(L, top);
}

void LuaManager::StartLooper() {
  loop = scene_object()->AddComponent<LuaLooper>();
}

void LuaManager::OnLevelWasLoaded(int build_index) {
  // The reference is empty until the lobby has run Main, and stays so when the scripts define no
  // handler; such scene loads are passed over.
  if (!levelLoaded.valid()) return;
  const bind::CallResult result =
      bind::LuaFunction(levelLoaded).Invoke({static_cast<double>(build_index)});
  if (result.failed()) engine::Log::Error("OnLevelWasLoaded failed: " + result.error);
}

}  // namespace scripting
