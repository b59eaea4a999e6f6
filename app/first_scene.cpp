#include "app/first_scene.h"

#include "core/facade.h"
#include "core/main_entry.h"
#include "engine/scene_object.h"

namespace app {

engine::SceneObject* BuildFirstScene() {
  auto* host = engine::SceneObject::Create(core::AppFacade::kManagerHostName);
  engine::SceneObject::Create("Logo");
  // The entry component starts the facade, which creates every manager on the host.
  host->AddComponent<core::Main>();
  return host;
}

}  // namespace app
