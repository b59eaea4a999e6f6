#include "core/game_manager.h"

#include "core/app_const.h"
#include "core/facade.h"
#include "core/util.h"
#include "engine/device.h"
#include "engine/log.h"
#include "engine/world.h"

namespace core {

void GameManager::OnCreate() {
  if (engine::Device::Get().reachability() == engine::Reachability::NotReachable) {
    isNetwork = false;
    engine::Log::Error("网络不可用状态");
  } else {
    Initialize();
  }
  engine::World::Get().KeepAlive(scene_object());
  engine::Device::Get().set_never_sleep(true);
  engine::Device::Get().set_target_frame_rate(kFrameRate);
  engine::Log::SetEnabled(true);
}

void GameManager::OnDestroy() {
  if (ScriptHost* lua = LuaManager()) lua->Close();
  engine::Log::Info("~GameManager was destroyed");
}

void GameManager::Initialize() {
  if (AppConst::UpdateMode) {
    engine::Log::Info(
        "remote configuration is not part of this build; checking the lobby's content");
  }
  CheckExtractResource(kLobby);
}

void GameManager::CheckExtractResource(const std::string& space) {
  engine::Log::Info("content update is not part of this build; " + space +
                    " is used as it stands in the data path");
  OnResourceInited(space);
}

void GameManager::OnResourceInited(const std::string& space) {
  OnInitialize(space);
}

void GameManager::OnInitialize(const std::string& space) {
  if (!flag) {
    flag = true;
    return;
  }
  initialize = true;
  ScriptHost* lua = LuaManager();
  if (!lua) {
    engine::Log::Warning("no Lua host is registered; the scripts of " + space + " cannot start");
    return;
  }
  lua->InitStart(space, [this, space] {
    if (ScriptHost* host = LuaManager()) host->DoFile(space + "/" + space);
    Util::CallMethod("GameInstance", "Initialize", {});
  });
}

void GameManager::Update() {
  Util::CallMethod("InitGame", "update", {});
}

}  // namespace core
