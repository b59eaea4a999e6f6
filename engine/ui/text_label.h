#pragma once

#include <string>

#include "engine/component.h"

namespace engine {

// A line of UTF-8 text shown on a canvas.
class TextLabel : public Copyable<TextLabel, Component> {
 public:
  std::string text;
};

}  // namespace engine
