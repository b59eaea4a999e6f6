#pragma once

#include <glm/vec4.hpp>
#include <string>

#include "engine/component.h"

namespace engine {

// A sprite (by name) or a plain colour drawn in the element's rectangle.
class Image : public Copyable<Image, Component> {
 public:
  std::string sprite;
  glm::vec4 color{1.0f};
};

}  // namespace engine
