#include "engine/ui/scrollbar.h"

#include <algorithm>
#include <cmath>

#include "engine/transform.h"
#include "engine/ui/ui_geometry.h"

namespace engine {

Scrollbar::Scrollbar(const Scrollbar& other)
    : Copyable<Scrollbar, Selectable>(other),
      onValueChanged(other.onValueChanged),
      value_(other.value_),
      size_(other.size_),
      direction_(other.direction_),
      handle_(other.handle_) {
  handle_.Capture(other);
}

void Scrollbar::OnCloned() {
  Selectable::OnCloned();
  handle_.Resolve(*this);
}

void Scrollbar::Set(float value, bool notify) {
  if (std::isnan(value)) return;
  const float clamped = std::clamp(value, 0.0f, 1.0f);
  const bool changed = clamped != value_;
  value_ = clamped;
  ApplyHandle();
  if (changed && notify) onValueChanged.Invoke(value_);
}

void Scrollbar::set_value(float value) {
  Set(value, true);
}

void Scrollbar::set_value_without_notify(float value) {
  Set(value, false);
}

void Scrollbar::set_size(float size) {
  if (std::isnan(size)) return;
  size_ = std::clamp(size, 0.0f, 1.0f);
  ApplyHandle();
}

void Scrollbar::set_direction(Direction direction) {
  direction_ = direction;
  ApplyHandle();
}

void Scrollbar::set_handle_rect(RectLayout* handle) {
  handle_ = handle;
  ApplyHandle();
}

void Scrollbar::ApplyHandle() {
  RectLayout* handle = handle_.get();
  if (!handle) return;
  const int a = direction_ == Direction::LeftToRight ? 0 : 1;
  const float start = value_ * (1 - size_);
  handle->anchor_min[1 - a] = 0;
  handle->anchor_max[1 - a] = 1;
  handle->anchor_min[a] = start;
  handle->anchor_max[a] = start + size_;
}

void Scrollbar::HandlePointerDown(glm::vec2 screen) {
  Selectable::HandlePointerDown();
  if (usable()) MoveToPointer(screen);
}

void Scrollbar::HandleDrag(glm::vec2 screen) {
  if (usable() && pointer_held()) MoveToPointer(screen);
}

void Scrollbar::MoveToPointer(glm::vec2 screen) {
  const Transform* track = &transform();
  if (RectLayout* handle = handle_.get(); handle && handle->transform().parent())
    track = handle->transform().parent();
  const auto at = PositionAlong(*track, screen, direction_ == Direction::LeftToRight ? 0 : 1);
  if (!at) return;
  const float free = at->length * (1 - size_);
  if (!(free > 0)) return;
  // The handle's centre goes to the pointer.
  set_value((at->along - at->length * size_ / 2) / free);
}

}  // namespace engine
