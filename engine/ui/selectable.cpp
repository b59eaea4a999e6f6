#include "engine/ui/selectable.h"

#include "engine/scene_object.h"

namespace engine {

Selectable::Selectable(const Selectable& other)
    : Behaviour(other),
      colors(other.colors),
      interactable_(other.interactable_),
      target_graphic_(other.target_graphic_) {
  target_graphic_.Capture(other);
}

void Selectable::OnCloned() {
  target_graphic_.Resolve(*this);
}

void Selectable::set_interactable(bool interactable) {
  interactable_ = interactable;
  if (!interactable) pointer_down_ = false;
  ApplyState();
}

Graphic* Selectable::target_graphic() const {
  if (Graphic* set = target_graphic_.get()) return set;
  return scene_object() ? scene_object()->GetComponent<Graphic>() : nullptr;
}

void Selectable::set_target_graphic(Graphic* graphic) {
  target_graphic_ = graphic;
  ApplyState();
}

Selectable::State Selectable::state() const {
  if (!interactable_) return State::Disabled;
  if (pointer_down_ && pointer_inside_) return State::Pressed;
  if (pointer_inside_) return State::Highlighted;
  return State::Normal;
}

void Selectable::ApplyState() {
  Graphic* graphic = target_graphic();
  if (!graphic) return;
  const glm::vec4* tint = &colors.normal;
  switch (state()) {
    case State::Normal:
      break;
    case State::Highlighted:
      tint = &colors.highlighted;
      break;
    case State::Pressed:
      tint = &colors.pressed;
      break;
    case State::Disabled:
      tint = &colors.disabled;
      break;
  }
  graphic->tint = *tint * colors.multiplier;
}

void Selectable::HandlePointerEnter() {
  pointer_inside_ = true;
  ApplyState();
}

void Selectable::HandlePointerExit() {
  pointer_inside_ = false;
  ApplyState();
}

void Selectable::HandlePointerDown() {
  if (!usable()) return;
  // A touch arrives without hovering first: the press itself puts the pointer over the control.
  pointer_inside_ = true;
  pointer_down_ = true;
  ApplyState();
}

void Selectable::HandlePointerUp() {
  pointer_down_ = false;
  ApplyState();
}

void Selectable::OnEnable() {
  ApplyState();
}

void Selectable::OnDisable() {
  // A control that goes away forgets the pointer; it shows its resting state when it returns.
  pointer_inside_ = false;
  pointer_down_ = false;
  ApplyState();
}

}  // namespace engine
