#include "assets/gui_camera.h"

#include "engine/physics/camera.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/rect_layout.h"

namespace assets {

engine::CanvasScaler* AddGuiCamera(int ui_layer) {
  auto* object = engine::SceneObject::Create("GuiCamera");
  object->tag = "GuiCamera";
  object->layer = ui_layer;
  object->transform().set_position({0, 0, -10});
  auto* camera = object->AddComponent<engine::Camera>();
  camera->orthographic = true;
  camera->clear_flags = engine::ClearFlags::Depth;
  camera->culling_mask = 1 << ui_layer;
  camera->depth = 1;
  auto* canvas_object = engine::SceneObject::Create("Canvas", &object->transform());
  canvas_object->layer = ui_layer;
  auto* canvas = canvas_object->AddComponent<engine::Canvas>();
  // Drawn over the shell's own screens (the logo and loading screen, sorting order 0), which
  // stay underneath once the scripts show their panels.
  canvas->mode = engine::Canvas::Mode::ScreenOverlay;
  canvas->sorting_order = 1;
  canvas->camera = camera;
  auto* scaler = canvas_object->AddComponent<engine::CanvasScaler>();
  for (const char* name : {"Normal", "PopUp", "Top"}) {
    auto* layer = engine::SceneObject::Create(name, &canvas_object->transform());
    layer->layer = ui_layer;
    auto* layout = layer->AddComponent<engine::RectLayout>();
    layout->anchor_min = {0, 0};
    layout->anchor_max = {1, 1};
    layout->size_offset = {0, 0};
  }
  return scaler;
}

}  // namespace assets
