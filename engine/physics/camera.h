#pragma once

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <vector>

#include "engine/component.h"
#include "engine/physics/geometry.h"

namespace engine {

class TextureAsset;

// A rectangle on the screen in parts of the screen's width and height, from the bottom-left.
struct ViewportRect {
  float x = 0;
  float y = 0;
  float width = 1;
  float height = 1;
};

// What a camera clears before it draws: colour and depth, depth only, or nothing.
enum class ClearFlags { SolidColor, Depth, Nothing };

// A view into the scene from its object's position, looking along the object's +Z with +Y up.
// It is what the pointer looks through: enabled cameras run the pointer events once per frame.
class Camera : public Copyable<Camera, Behaviour> {
 public:
  bool orthographic = false;
  float orthographic_size = 5.0f;  // half the view's height in world units
  float field_of_view = 60.0f;     // vertical, in degrees
  float near_clip = 0.3f;
  float far_clip = 1000.0f;
  ViewportRect viewport;
  // Cameras with a higher depth are in front: the pointer looks through them first.
  float depth = 0;
  int culling_mask = ~0;  // the layers the camera sees, one bit per layer
  ClearFlags clear_flags = ClearFlags::SolidColor;
  glm::vec4 background_color{0.19f, 0.30f, 0.47f, 1.0f};
  // Where the camera draws: a render texture (its viewport is then a part of that texture), or
  // the screen when empty.
  std::shared_ptr<TextureAsset> target_texture;

  // The viewport in screen pixels (the device's screen size).
  ViewportRect pixel_rect() const;
  bool ContainsScreenPoint(glm::vec2 screen) const;
  // The ray from the near plane through a screen point (pixels from the bottom-left), as long as
  // the view reaches to the far plane.
  Ray ScreenPointToRay(glm::vec2 screen) const;

  // Enabled cameras on active objects, highest depth first, equal depths in the order they
  // were enabled.
  static std::vector<Camera*> AllCameras();

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace engine
