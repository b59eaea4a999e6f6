/*
 * Compares the object under the pointer with the pressed and hovered objects kept from earlier
 * frames, and sends the resulting events to the listeners on those objects. Both are held as Ref,
 * and sending to a null target does nothing, so empty space needs no special case.
 */
#include "engine/physics/pointer_events.h"

#include "engine/input.h"
#include "engine/physics/camera.h"
#include "engine/physics/collider.h"
#include "engine/physics/listeners.h"
#include "engine/physics/physics.h"
#include "engine/world.h"

namespace engine {

PointerEvents& PointerEvents::Get() {
  static PointerEvents events;
  return events;
}

SceneObject* PointerEvents::ObjectUnderPointer(glm::vec2 screen) {
  // Camera order comes before distance: a hit through an earlier camera wins even if a later one
  // sees something nearer.
  for (Camera* camera : Camera::AllCameras()) {
    const auto hits = Physics::Get().RaycastFromScreen(*camera, screen);
    if (!hits.empty()) return hits.front().collider->scene_object();
  }
  return nullptr;
}

void PointerEvents::Send(const Ref<SceneObject>& target, PointerEvent event) {
  // Indexed by the enum value, so the names must stay in the order of PointerEvent.
  static const char* const kHooks[] = {"pointer down",        "pointer drag", "pointer enter",
                                       "pointer exit",        "pointer over", "pointer up",
                                       "pointer up as button"};
  NotifyListeners<PointerListener>(target.get(), kHooks[static_cast<int>(event)],
                                   [&](PointerListener& l) { l.OnPointer(event); });
}

void PointerEvents::RunFrame() {
  const int64_t frame = World::Get().clock().frame_count();
  if (frame == last_frame_) return;
  last_frame_ = frame;

  Input& input = Input::Get();
  const glm::vec2 position = input.pointer_position();
  const Ref<SceneObject> over(ObjectUnderPointer(position));
  const bool moved = position != last_position_;
  last_position_ = position;

  if (input.pointer_pressed()) {
    pressed_ = over;
    Send(over, PointerEvent::Down);
  }
  if (input.pointer_released()) {
    const Ref<SceneObject> pressed = pressed_;
    // Cleared before sending, so listeners of the release already see no pressed object.
    pressed_ = nullptr;
    Send(pressed, PointerEvent::Up);
    if (pressed && pressed == over) Send(pressed, PointerEvent::UpAsButton);
  } else if (input.pointer_held() && !input.pointer_pressed() && moved) {
    Send(pressed_, PointerEvent::Drag);
  }

  if (!(hovered_ == over)) {
    Send(hovered_, PointerEvent::Exit);
    // Changes between the two sends: exit listeners still see the old hovered object, enter
    // listeners the new one.
    hovered_ = over;
    Send(over, PointerEvent::Enter);
  }
  Send(over, PointerEvent::Over);
}

}  // namespace engine
