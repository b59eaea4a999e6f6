#pragma once

#include <algorithm>

#include "engine/component.h"

namespace engine {

// A bar whose value runs from 0 to 1; values outside are clamped.
class Slider : public Copyable<Slider, Component> {
 public:
  float value() const { return value_; }
  void set_value(float value) { value_ = std::clamp(value, 0.0f, 1.0f); }

 private:
  float value_ = 0;
};

}  // namespace engine
