#include "engine/ui/slider.h"

#include <algorithm>
#include <cmath>

#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/ui/ui_geometry.h"

namespace engine {

Slider::Slider(const Slider& other)
    : Copyable<Slider, Selectable>(other),
      onValueChanged(other.onValueChanged),
      min_(other.min_),
      max_(other.max_),
      whole_numbers_(other.whole_numbers_),
      direction_(other.direction_),
      value_(other.value_),
      fill_(other.fill_),
      handle_(other.handle_) {
  fill_.Capture(other);
  handle_.Capture(other);
}

void Slider::OnCloned() {
  Selectable::OnCloned();
  fill_.Resolve(*this);
  handle_.Resolve(*this);
}

float Slider::Clamped(float value) const {
  float clamped = std::clamp(value, std::min(min_, max_), std::max(min_, max_));
  if (whole_numbers_) clamped = std::round(clamped);
  return clamped;
}

void Slider::Set(float value, bool notify) {
  if (std::isnan(value)) return;
  const float clamped = Clamped(value);
  const bool changed = clamped != value_;
  value_ = clamped;
  ApplyVisuals();
  if (changed && notify) onValueChanged.Invoke(value_);
}

void Slider::set_value(float value) {
  Set(value, true);
}

void Slider::set_value_without_notify(float value) {
  Set(value, false);
}

float Slider::normalized_value() const {
  if (min_ == max_) return 0;
  return std::clamp((value_ - min_) / (max_ - min_), 0.0f, 1.0f);
}

void Slider::set_normalized_value(float share) {
  if (std::isnan(share)) return;
  set_value(min_ + (max_ - min_) * std::clamp(share, 0.0f, 1.0f));
}

void Slider::set_min_value(float min) {
  if (!std::isfinite(min)) return;
  min_ = min;
  set_value(value_);
}

void Slider::set_max_value(float max) {
  if (!std::isfinite(max)) return;
  max_ = max;
  set_value(value_);
}

void Slider::set_whole_numbers(bool whole) {
  whole_numbers_ = whole;
  set_value(value_);
}

void Slider::set_direction(Direction direction) {
  direction_ = direction;
  ApplyVisuals();
}

void Slider::set_fill_rect(RectLayout* fill) {
  fill_ = fill;
  ApplyVisuals();
}

void Slider::set_handle_rect(RectLayout* handle) {
  handle_ = handle;
  ApplyVisuals();
}

int Slider::axis() const {
  return direction_ == Direction::LeftToRight || direction_ == Direction::RightToLeft ? 0 : 1;
}

bool Slider::reversed() const {
  return direction_ == Direction::RightToLeft || direction_ == Direction::TopToBottom;
}

void Slider::ApplyVisuals() {
  const float share = normalized_value();
  const int a = axis();
  if (RectLayout* fill = fill_.get()) {
    // The fill spans the bar across and the value's share along it, from the bar's start.
    fill->anchor_min[1 - a] = 0;
    fill->anchor_max[1 - a] = 1;
    fill->anchor_min[a] = reversed() ? 1 - share : 0;
    fill->anchor_max[a] = reversed() ? 1 : share;
  }
  if (RectLayout* handle = handle_.get()) {
    handle->anchor_min[1 - a] = 0;
    handle->anchor_max[1 - a] = 1;
    handle->anchor_min[a] = handle->anchor_max[a] = reversed() ? 1 - share : share;
  }
}

void Slider::HandlePointerDown(glm::vec2 screen) {
  Selectable::HandlePointerDown();
  if (usable()) MoveToPointer(screen);
}

void Slider::HandleDrag(glm::vec2 screen) {
  if (usable() && pointer_held()) MoveToPointer(screen);
}

void Slider::MoveToPointer(glm::vec2 screen) {
  // The track is the area the handle (or else the fill) moves in; without either, the bar.
  const Transform* track = &transform();
  if (RectLayout* handle = handle_.get(); handle && handle->transform().parent())
    track = handle->transform().parent();
  else if (RectLayout* fill = fill_.get(); fill && fill->transform().parent())
    track = fill->transform().parent();
  const auto at = PositionAlong(*track, screen, axis());
  if (!at || !(at->length > 0)) return;
  const float share = at->along / at->length;
  set_normalized_value(reversed() ? 1 - share : share);
}

}  // namespace engine
