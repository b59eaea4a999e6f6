#pragma once

#include "engine/component.h"

namespace engine {

// Clips what the element's children draw to the element's rectangle (a scroll view's viewport,
// for instance). Masks inside masks clip to the overlap of their rectangles.
class RectMask : public Copyable<RectMask, Component> {
 public:
  bool enabled = true;
};

}  // namespace engine
