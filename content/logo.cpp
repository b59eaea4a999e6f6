#include "content/logo.h"

#include "content/builtin_templates.h"
#include "core/game_manager.h"
#include "core/main_entry.h"
#include "engine/audio/audio_source.h"
#include "engine/device.h"
#include "engine/log.h"
#include "engine/ui/rect_layout.h"
#include "engine/ui/video_player.h"
#include "engine/world.h"

namespace content {

void Logo::FitCanvas(engine::CanvasScaler& scaler, int screen_width, int screen_height) {
  // Divided as doubles, since integer division would turn 1920/1080 into 1. That screen has the
  // shape 1.78 and takes the 1080 by 1920 reference; 2048/1536 is 1.33, below 1.6, and takes the
  // other one.
  const double shape = static_cast<double>(screen_height) / static_cast<double>(screen_width);
  if (shape < 1.6) {
    scaler.reference_resolution = {1536, 2048};
    scaler.match = 1;
  } else {
    scaler.reference_resolution = {1080, 1920};
    scaler.match = 0;
  }
}

void Logo::OnCreate() {
  if (auto* sound = scene_object()->GetComponent<engine::AudioSource>()) sound->Stop();
  if (engine::SceneObject* host = manager.get()) {
    host->AddComponent<core::Main>();
  } else {
    engine::Log::Error("the logo view has no manager host; the shell does not start");
  }
  if (engine::CanvasScaler* scaler = Canvas.get()) {
    const auto& device = engine::Device::Get();
    FitCanvas(*scaler, device.screen_width(), device.screen_height());
  }
  if (Test) {
    if (core::GameManager* game = GameMgr()) game->OnInitialize(core::GameManager::kLobby);
    return;
  }
  load = LoadBuiltinTemplate(kLoadTemplate);
  tip = LoadBuiltinTemplate(kTipTemplate);
  if (auto* video = scene_object()->GetComponent<engine::VideoPlayer>()) {
    video_listener_ = video->AddEndListener([this] { OnVideoEnd(); });
  } else {
    engine::Log::Warning("the logo view has no video; the loading screen follows at once");
    OnVideoEnd();
  }
}

// The listener captures this view, so it must not stay registered once the view is gone.
void Logo::OnDestroy() {
  if (auto* video = scene_object()->GetComponent<engine::VideoPlayer>())
    video->RemoveEndListener(video_listener_);
}

void Logo::OnVideoEnd() {
  if (engine::SceneObject* screen = load.get()) Show(*screen);
  if (!core::GameManager::isNetwork)
    if (engine::SceneObject* dialog = tip.get()) Show(*dialog);
  if (engine::SceneObject* camera = engine::World::Get().FindObject("Stage Camera"))
    engine::World::Get().KeepAlive(camera);
  if (core::GameManager* game = GameMgr()) game->OnInitialize(core::GameManager::kLobby);
}

void Logo::Show(const engine::SceneObject& screen) {
  engine::SceneObject* copy = engine::World::Get().Instantiate(screen, &transform());
  copy->transform().set_local_position({0, 0, 0});
  copy->transform().set_local_scale({1, 1, 1});
  if (auto* layout = copy->GetComponent<engine::RectLayout>()) layout->size_offset = {0, 0};
  copy->SetActive(true);
}

}  // namespace content
