#include "app/first_scene.h"

#include "app/composition.h"
#include "content/logo.h"
#include "content/template_components.h"
#include "core/facade.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/video_player.h"

namespace app {
namespace {

// The length of the logo video, after which the loading screen shows.
constexpr double kLogoVideoSeconds = 3.0;

}  // namespace

engine::SceneObject* BuildFirstScene() {
  ComposeShell();
  content::InstallBuiltinTemplates();
  auto* host = engine::SceneObject::Create(core::AppFacade::kManagerHostName);
  // The logo view is configured while inactive and starts the shell when it becomes active.
  auto* logo = engine::SceneObject::Create("Logo");
  logo->SetActive(false);
  auto* canvas = logo->AddComponent<engine::CanvasScaler>();
  logo->AddComponent<engine::VideoPlayer>()->duration = kLogoVideoSeconds;
  auto* view = logo->AddComponent<content::Logo>();
  view->Canvas = canvas;
  view->manager = host;
  logo->SetActive(true);
  return host;
}

}  // namespace app
