#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <vector>

#include "engine/component.h"

namespace engine {

class DrawList;

// What a camera looks through this frame.
struct ViewInfo {
  glm::mat4 view{1.0f};
  glm::mat4 projection{1.0f};
  glm::mat4 view_projection{1.0f};
  glm::vec3 position{0.0f};
  glm::vec3 forward{0, 0, 1};
  int culling_mask = ~0;

  // How far in front of the camera a world point lies.
  float Depth(const glm::vec3& world) const;
};

// A component that draws in the scene: each camera that sees its object's layer asks it for its
// draws once per frame. Sprite renderers, meshes and skinned meshes are drawables.
class Drawable : public Component {
 public:
  Drawable() = default;
  ~Drawable() override;
  bool enabled = true;

  // Adds this frame's draws for `view`.
  virtual void Collect(DrawList& list, const ViewInfo& view) = 0;

  // Every drawable whose object has become active once, in creation order.
  static const std::vector<Drawable*>& All();
  // Enabled, on an active object whose layer the mask holds.
  bool VisibleTo(int culling_mask) const;

 protected:
  Drawable(const Drawable& other) : Component(other), enabled(other.enabled) {}
  void OnCreate() override;
  void OnDestroy() override;
};

}  // namespace engine
