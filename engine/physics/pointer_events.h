#pragma once

#include <cstdint>
#include <glm/vec2.hpp>

#include "engine/object.h"
#include "engine/scene_object.h"

namespace engine {

enum class PointerEvent {
  Down,        // pressed over the object
  Drag,        // moved while held after a press on the object
  Enter,       // came over the object
  Exit,        // left the object
  Over,        // every frame while over the object
  Up,          // released after a press on the object, wherever the pointer is
  UpAsButton,  // released over the object it was pressed on
};

// Implemented by components that hear the pointer over the colliders of their own object.
// Behaviours hear it while enabled on an active object.
class PointerListener {
 public:
  virtual ~PointerListener() = default;
  virtual void OnPointer(PointerEvent event) = 0;
};

// Turns the pointer input of each frame into pointer events for the object whose collider is
// under the pointer: the nearest collider hit through the frontmost camera that hits any.
// Within a frame: the press (and the drag or release), then leaving and entering, then "over".
class PointerEvents {
 public:
  static PointerEvents& Get();

  // Handles the current frame's input; further calls in the same frame do nothing. Every
  // enabled camera calls it from its frame hook.
  void RunFrame();

  SceneObject* hovered() const { return hovered_.get(); }
  SceneObject* pressed() const { return pressed_.get(); }

 private:
  PointerEvents() = default;
  static SceneObject* ObjectUnderPointer(glm::vec2 screen);
  static void Send(const Ref<SceneObject>& target, PointerEvent event);

  Ref<SceneObject> hovered_;
  Ref<SceneObject> pressed_;
  glm::vec2 last_position_{0.0f};
  int64_t last_frame_ = -1;
};

}  // namespace engine
