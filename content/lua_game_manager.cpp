/*
 * Runs a ContentFlow for the scripts and passes its progress on to the callbacks in luaScript.
 * Messages arrive at OnMessage, are decoded by DispatchProgressMessage into the Update methods,
 * and go through Forward to Call. CheckExtractResource opens this path by setting startUp_, and
 * OnResourceInited closes it; flow_ is created in OnCreate, which must therefore run first.
 */
#include "content/lua_game_manager.h"

#include <any>

#include "content/content_flow.h"
#include "content/download_tracker.h"
#include "content/update_rules.h"
#include "engine/log.h"

namespace content {
LuaGameManager::LuaGameManager() = default;
LuaGameManager::~LuaGameManager() = default;

void LuaGameManager::OnCreate() {
  flow_ =
      std::make_unique<ContentFlow>(*this, std::make_unique<ListCompareRules>(),
                                    [this](const std::string& space) { OnResourceInited(space); });
  // Reading the request also clears it, so one SetAbort(true) answers true to a single check.
  flow_->set_abort_check([this] {
    if (!abort) return false;
    abort = false;
    return true;
  });
  RemoveMessage(this, ProgressMessageNames());
  RegisterMessage(this, ProgressMessageNames());
}

void LuaGameManager::OnDestroy() {
  RemoveMessage(this, ProgressMessageNames());
}

void LuaGameManager::CheckExtractResource(const std::string& space) {
  // Set before the flow starts, so that a message sent during the call itself is already
  // forwarded.
  startUp_ = true;
  flow_->CheckExtractResource(space);
}

void LuaGameManager::OnResourceInited(const std::string& space) {
  // Cleared before the callback, so that a script starting the next space from inside it keeps the
  // flag which that start sets. Call is used directly because Forward would now drop the notice.
  startUp_ = false;
  Call("OnResourceInited", space);
}

void LuaGameManager::SetAbort(bool value) {
  abort = value;
  if (value) DownloadTracker::AbortDownload();
}

void LuaGameManager::OnMessage(const core::IMessage& message) {
  if (startUp_) DispatchProgressMessage(message, *this);
}

void LuaGameManager::UpdateMessage(const std::vector<int32_t>& data) {
  Forward("UpdateMessage", std::any(data));
}

void LuaGameManager::UpdateExtract(const std::string& data) {
  Forward("UpdateExtract", data);
}

void LuaGameManager::UpdateDownload(const std::string& data) {
  Forward("UpdateDownload", data);
}

void LuaGameManager::UpdateProgress(float data) {
  Forward("UpdateProgress", static_cast<double>(data));
}

void LuaGameManager::Forward(const std::string& key, core::ScriptValue argument) {
  if (startUp_) Call(key, std::move(argument));
}

void LuaGameManager::Call(const std::string& key, core::ScriptValue argument) {
  const auto result = luaScript.CallField(key.c_str(), {std::move(argument)});
  if (result.failed()) engine::Log::Error("LuaGameManager." + key + ": " + result.error);
}

}  // namespace content
