#include "app/first_scene.h"

#include "app/composition.h"
#include "assets/gui_camera.h"
#include "content/logo.h"
#include "content/template_components.h"
#include "core/facade.h"
#include "engine/audio/audio_source.h"
#include "engine/bundle/builtin_resources.h"
#include "engine/device.h"
#include "engine/physics/camera.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_layout.h"
#include "engine/ui/video_player.h"
#include "engine/world.h"

namespace app {
namespace {

// The length of the logo video, after which the loading screen shows.
constexpr double kLogoVideoSeconds = 3.0;
constexpr int kUiLayer = 5;
// The picture shown while the logo video plays (the video itself is not decoded).
constexpr const char* kLogoSprite = "Local/logo";
constexpr glm::vec4 kStageColor{0.07f, 0.09f, 0.15f, 1.0f};

// The camera the scripts' scenes keep ("Stage Camera"): orthographic, clearing to the stage's
// colour behind every canvas.
void AddStageCamera() {
  auto* object = engine::SceneObject::Create("Stage Camera");
  object->transform().set_position({0, 0, -10});
  auto* camera = object->AddComponent<engine::Camera>();
  camera->orthographic = true;
  camera->background_color = kStageColor;
}

void AddLogoPicture(engine::SceneObject& logo) {
  auto* picture = engine::SceneObject::Create("Picture", &logo.transform());
  picture->layer = logo.layer;
  auto* layout = picture->AddComponent<engine::RectLayout>();
  layout->size_offset = {480, 480};
  static engine::BuiltinResources resources(engine::BuiltinResources::DefaultRoot());
  picture->AddComponent<engine::Image>()->sprite = resources.Load<engine::SpriteAsset>(kLogoSprite);
}

}  // namespace

engine::SceneObject* BuildFirstScene() {
  ComposeShell();
  content::InstallBuiltinTemplates();
  auto* host = engine::SceneObject::Create(core::AppFacade::kManagerHostName);
  // The logo view is configured while inactive and starts the shell when it becomes active.
  AddStageCamera();
  // The panels' camera and canvas last as long as the panel manager: across scene changes.
  engine::CanvasScaler* panels = assets::AddGuiCamera(kUiLayer);
  engine::World::Get().KeepAlive(panels->transform().parent()->scene_object());
  content::Logo::FitCanvas(*panels, engine::Device::Get().screen_width(),
                           engine::Device::Get().screen_height());
  auto* logo = engine::SceneObject::Create("Logo");
  logo->SetActive(false);
  logo->layer = kUiLayer;
  logo->AddComponent<engine::Canvas>();
  auto* canvas = logo->AddComponent<engine::CanvasScaler>();
  AddLogoPicture(*logo);
  logo->AddComponent<engine::VideoPlayer>()->duration = kLogoVideoSeconds;
  // The logo's own sound source, which the view stops when it is created.
  logo->AddComponent<engine::AudioSource>();
  auto* view = logo->AddComponent<content::Logo>();
  view->Canvas = canvas;
  view->manager = host;
  logo->SetActive(true);
  return host;
}

}  // namespace app
