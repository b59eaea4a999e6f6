#pragma once

#include <algorithm>

#include "engine/component.h"
#include "engine/ui/rect_layout.h"
#include "engine/ui/subtree_ref.h"

namespace engine {

// A bar whose value runs from 0 to 1; values outside are clamped. The fill element, when there
// is one, spans the value's share of the bar (its right anchor follows the value).
class Slider : public Copyable<Slider, Component> {
 public:
  Slider() = default;
  Slider(const Slider& other);

  float value() const { return value_; }
  void set_value(float value);
  void set_fill_rect(RectLayout* fill);
  RectLayout* fill_rect() const { return fill_.get(); }

 protected:
  void OnCloned() override;

 private:
  void ApplyFill();

  float value_ = 0;
  SubtreeRef<RectLayout> fill_;
};

}  // namespace engine
