// The content area's script-visible classes: ThreadManager with its jobs and notices
// (ThreadEvent, NotiData) and the scripts' space updater LuaGameManager.
#include <any>
#include <memory>
#include <optional>

#include "content/lua_game_manager.h"
#include "content/thread_event.h"
#include "content/thread_manager.h"
#include "core/message.h"
#include "scripting/bind/area.h"

// Registers two plain data classes and two managers with the script registry. A script builds a
// ThreadEvent, hands it to AddEvent with a function, and receives NotiData objects through that
// function. Most members bind straight to their C++ counterparts; AddEvent and OnMessage go
// through lambdas that convert script values first. No constructor is registered for the managers,
// so scripts cannot create them through these bindings.
HALLSHELL_BINDINGS(content) {
  using namespace content;

  // The parameters are told apart by position alone, so their order matters.
  // DownloadTracker::BeginDownload fills the same list and may add a fourth entry, the size as a
  // double.
  registry.Class<ThreadEvent>("ThreadEvent")
      .Doc(
          "A job for the file worker: Key \"UpdateDownload\" (evParams: location, local path, "
          "optionally the body's MD5), \"UpdateExtract\" or \"ABORT_DOWNLOAD\".")
      .Constructor<>()
      .Field("Key", &ThreadEvent::Key)
      .Field("evParams", &ThreadEvent::evParams)
      .Method("SetEvParams", &ThreadEvent::SetEvParams, {"data"});

  // The type held in evParam depends on evName, so a reader has to check the name before using the
  // value.
  registry.Class<NotiData>("NotiData")
      .Doc(
          "A notice from the file worker: \"UpdateProgress\" (fraction), \"UpdateDownload\" or "
          "\"UpdateDownloadFailed\" (the local path).")
      .Constructor<std::string, std::any>({"name", "param"})
      .Field("evName", &NotiData::evName)
      .Field("evParam", &NotiData::evParam);

  // The handler is a function of one NotiData; nil leaves the worker without one.
  registry.Class<ThreadManager, core::Manager>("ThreadManager")
      .Doc(
          "The background file worker; AddEvent's function hears every notice of later jobs "
          "until the next AddEvent replaces it.")
      .Method("AddEvent",
              [](ThreadManager& worker, std::shared_ptr<ThreadEvent> ev,
                 std::shared_ptr<core::ScriptFunction> func) {
                // Stays empty when func is nil. Otherwise the lambda holds its own shared_ptr,
                // which keeps the script function alive for as long as the handler exists.
                ThreadManager::Handler handler;
                if (func)
                  handler = [func](const NotiData& data) {
                    // The notice is copied into a shared object because `data` is only a reference
                    // for this call, while the script may keep what it receives.
                    func->Call({std::any(std::make_shared<NotiData>(data))});
                  };
                // A nil event queues nothing, and the handler just built is dropped with it.
                if (ev) worker.AddEvent(*ev, std::move(handler));
              },
              {"ev", "func"});

  registry.Class<LuaGameManager, core::Manager>("LuaGameManager")
      .Doc(
          "Updates a game space for the scripts and reports through the table given to "
          "Initialize: UpdateMessage, UpdateExtract, UpdateDownload, UpdateProgress, "
          "OnResourceInited.")
      .Method("Initialize", &LuaGameManager::Initialize, {"luaTable"})
      .Method("CheckExtractResource", &LuaGameManager::CheckExtractResource, {"space"})
      .Method("OnResourceInited", &LuaGameManager::OnResourceInited, {"space"})
      .Method("OnInitialize", &LuaGameManager::OnInitialize, {"space"})
      .Method("OnMessage",
              [](LuaGameManager& manager, const std::string& name, std::optional<std::any> body) {
                // An omitted body becomes an empty std::any, so the message is still delivered
                // under its name.
                manager.OnMessage(core::Message(name, body ? *body : std::any{}));
              },
              {"name", "body"})
      .Method("UpdateMessage", &LuaGameManager::UpdateMessage, {"data"})
      .Method("UpdateExtract", &LuaGameManager::UpdateExtract, {"data"})
      .Method("UpdateDownload", &LuaGameManager::UpdateDownload, {"data"})
      .Method("UpdateProgress", &LuaGameManager::UpdateProgress, {"data"})
      .Field("luaScript", &LuaGameManager::luaScript)
      .Property("Abort", &LuaGameManager::Abort, &LuaGameManager::SetAbort);
}
