#include "core/game_manager.h"

#include <filesystem>

#include "core/app_const.h"
#include "core/asset_host.h"
#include "core/facade.h"
#include "core/message.h"
#include "core/startup_command.h"
#include "core/util.h"
#include "engine/device.h"
#include "engine/log.h"
#include "engine/world.h"

namespace core {
namespace {

// A function-local static is built on first use, so the factory can be set even during another
// file's static initialization.
ContentHost::Factory& ContentFlowFactory() {
  static ContentHost::Factory factory;
  return factory;
}

}  // namespace

ScopedStartUp::ScopedStartUp() : pending_(AppFacade::Instance().HasCommand(NotiConst::START_UP)) {}

ScopedStartUp::~ScopedStartUp() {
  AppFacade& facade = AppFacade::Instance();
  if (pending_ && !facade.HasCommand(NotiConst::START_UP))
    facade.RegisterCommand(NotiConst::START_UP, CommandTypeOf<StartUpCommand>());
}

GameManager::GameManager() = default;
GameManager::~GameManager() = default;

void GameManager::SetContentFlowFactory(ContentHost::Factory factory) {
  ContentFlowFactory() = std::move(factory);
}

void GameManager::OnCreate() {
  // The factory is read only here: one set after this manager is created leaves content_ null, and
  // Initialize then just warns.
  if (ContentFlowFactory())
    content_ =
        ContentFlowFactory()(*this, [this](const std::string& space) { OnResourceInited(space); });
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
  if (!content_) {
    engine::Log::Warning("no content flow is part of this build; the content of " + kLobby +
                         " is not checked");
    return;
  }
  if (AppConst::UpdateMode)
    content_->OnConfig([this] { CheckExtractResource(kLobby); });
  else
    CheckExtractResource(kLobby);
}

void GameManager::CheckExtractResource(const std::string& space) {
  if (content_) content_->CheckExtractResource(space);
}

void GameManager::OnResourceInited(const std::string& space) {
  const std::string local_list = Util::DataPath() + space + "/" + space + ".txt";
  // In debug mode a space without a local file list skips the manifest and joins the rendezvous
  // directly.
  if (AppConst::DebugMode && !std::filesystem::exists(local_list)) {
    OnInitialize(space);
    return;
  }
  // The manifest load may outlive this manager; the Ref then yields nullptr and the callback does
  // nothing.
  auto done = [self = engine::Ref<GameManager>(this), space] {
    if (GameManager* game = self.get()) game->OnInitialize(space);
  };
  // Throws when the registered manager is not an AssetHost; only an unregistered or destroyed one
  // gives nullptr.
  auto* resources = AppFacade::Instance().GetManager<AssetHost>("ResourceManager");
  if (!resources) {
    engine::Log::Info("no ResourceManager is registered; the bundle manifest of " + space +
                      " is not loaded");
    done();
    return;
  }
  resources->Initialize(space, done);
}

void GameManager::OnInitialize(const std::string& space) {
  // The flag is static and stays set, so arrivals count across all game managers. If "A" arrives
  // and then "B", only B's scripts start; a third arrival starts scripts again.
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
    // Looked up again because the host may be gone by the time this callback runs.
    if (ScriptHost* host = LuaManager()) {
      host->DoFile(space + "/" + space);  // throws when the script fails
      // An exception from DoFile skips both this mark and the "GameInstance" call below.
      if (space == kLobby) lobby_script_ran_ = true;
    }
    Util::CallMethod("GameInstance", "Initialize", {});
  });
}

void GameManager::Update() {
  Util::CallMethod("InitGame", "update", {});
}

}  // namespace core
