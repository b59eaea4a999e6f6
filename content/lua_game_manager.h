#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "content/progress_messages.h"
#include "core/base.h"
#include "core/command.h"
#include "scripting/bind/ref.h"

namespace content {

class ContentFlow;

// The scripts' updater of further game spaces: a script hands it a table of callbacks, asks it
// to check a space, and hears every progress message of the run and finally the space's
// readiness through that table. Files to fetch are chosen by comparing the server's list with
// the local one; a run can be aborted.
class LuaGameManager : public core::Manager, public core::IView, public ProgressReceiver {
 public:
  LuaGameManager();
  ~LuaGameManager() override;

  // The callback table; keys "UpdateMessage", "UpdateExtract", "UpdateDownload",
  // "UpdateProgress" and "OnResourceInited", each optional, each called with one argument.
  scripting::bind::LuaTable luaScript;

  void Initialize(scripting::bind::LuaTable luaTable) { luaScript = std::move(luaTable); }
  // Starts forwarding progress to the scripts, then keeps, extracts or reports the space.
  void CheckExtractResource(const std::string& space);
  // Ends the run and calls the callback "OnResourceInited" with the space.
  void OnResourceInited(const std::string& space);
  void OnInitialize(const std::string& space) {}

  bool Abort() const { return abort; }
  // true cancels the downloads queued and in flight and ends the run at its next wait; false
  // only clears the request.
  void SetAbort(bool value);
  bool startUp() const { return startUp_; }

  void OnMessage(const core::IMessage& message) override;
  void UpdateMessage(const std::vector<int32_t>& data) override;
  void UpdateExtract(const std::string& data) override;
  void UpdateDownload(const std::string& data) override;
  void UpdateProgress(float data) override;

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  // Calls the callback under `key` with one argument while a run is active.
  void Forward(const std::string& key, core::ScriptValue argument);
  void Call(const std::string& key, core::ScriptValue argument);

  bool startUp_ = false;
  bool abort = false;
  std::unique_ptr<ContentFlow> flow_;
};

}  // namespace content
