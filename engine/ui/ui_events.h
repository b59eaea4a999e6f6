#pragma once

#include <cstdint>
#include <glm/vec2.hpp>
#include <vector>

#include "engine/object.h"
#include "engine/scene_object.h"
#include "engine/ui/event_handlers.h"

namespace engine {

// What the pointer is over: the object and the camera it was found through (none for a screen
// overlay canvas).
struct UiHit {
  SceneObject* object = nullptr;
  Camera* camera = nullptr;
};

// The UI's event system. Once a frame it finds the object under the pointer — the top-most
// hit target among the canvases' graphics (overlay canvases over everything, later in drawing
// order on top), else the nearer of a camera-space canvas and a collider through the frontmost
// camera that hits anything — and sends the handler interfaces of event_handlers.h: enter and
// exit, press, potential drag, begin drag after the pointer moved `drag_threshold` pixels from
// the press, drag, release, click (released over the object pressed, with no drag), drop and
// end drag, scroll. Then, on the selected object: update-selected, typed text and composition,
// move (arrow keys), submit (Enter) and cancel (Escape).
//
// A press selects the nearest object up from the hit that handles selection, or clears the
// selection when there is none.
class UiEvents {
 public:
  static UiEvents& Get();

  // Handles the current frame's input; further calls in the same frame do nothing. The loop
  // calls it after the colliders' pointer events and before the frame hooks.
  void RunFrame();

  // The top-most target under a screen position.
  static UiHit Raycast(glm::vec2 screen);

  SceneObject* selected() const { return selected_.get(); }
  // Deselects the selected object and selects `object` (nullptr: none); nothing when it is
  // already the selected one.
  void SetSelected(SceneObject* object);

  // Pixels the pointer must move from the press before a drag begins.
  float drag_threshold() const { return drag_threshold_; }
  void set_drag_threshold(float pixels) { drag_threshold_ = pixels; }

  // The pointer as the last frame saw it.
  const PointerData& pointer() const { return pointer_; }

  // Forgets the pointer, the hover, the selection and the settings (tests, scene resets).
  void Reset();

 private:
  UiEvents() = default;
  void UpdateHover(SceneObject* hit);
  void Press(SceneObject* hit);
  void Drag();
  void Release(SceneObject* hit);
  void SendSelectionEvents();

  PointerData pointer_;
  // The hovered object and its parents, from the hit up; each had its enter.
  std::vector<Ref<SceneObject>> hovered_;
  Ref<SceneObject> selected_;
  Ref<SceneObject> last_clicked_;  // for counting clicks in a row
  float drag_threshold_ = 10;
  glm::vec2 last_position_{0.0f};
  bool has_last_position_ = false;
  int64_t last_frame_ = -1;
};

}  // namespace engine
