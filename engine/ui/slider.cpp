/*
 * Keeps the fill element's horizontal anchors in step with the clamped value; a copy captures the
 * fill's place in its constructor and resolves it to its own counterpart in OnCloned.
 */
#include "engine/ui/slider.h"

namespace engine {

Slider::Slider(const Slider& other)
    : Copyable<Slider, Component>(other), value_(other.value_), fill_(other.fill_) {
  fill_.Capture(other);
}

void Slider::OnCloned() {
  fill_.Resolve(*this);
}

void Slider::set_value(float value) {
  value_ = std::clamp(value, 0.0f, 1.0f);
  ApplyFill();
}

void Slider::set_fill_rect(RectLayout* fill) {
  fill_ = fill;
  ApplyFill();
}

void Slider::ApplyFill() {
  if (RectLayout* fill = fill_.get()) {
    fill->anchor_min.x = 0;
    fill->anchor_max.x = value_;
  }
}

}  // namespace engine
