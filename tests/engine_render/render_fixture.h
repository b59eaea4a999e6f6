#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <glm/vec4.hpp>
#include <memory>
#include <string>

#include "engine/bundle/sprite_asset.h"
#include "engine/bundle/texture_asset.h"
#include "engine/physics/camera.h"
#include "engine/render/offscreen_surface.h"
#include "engine/render/scene_renderer.h"
#include "engine/scene_object.h"

namespace render_testing {

// Pixels as a frame reads back (0 to 255 a channel), shared by the render tests.
inline constexpr glm::ivec4 kBlack{0, 0, 0, 255};
inline constexpr glm::ivec4 kWhite{255, 255, 255, 255};
inline constexpr glm::ivec4 kRed{255, 0, 0, 255};
inline constexpr glm::ivec4 kBlue{0, 0, 255, 255};

// An offscreen surface and a renderer for one test, with helpers to build small scenes and
// read the picture. Every frame drawn is also written to build/tests/render/<test>.png, to be
// looked at.
class RenderTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 200;
  static constexpr int kHeight = 100;

  void SetUp() override;
  void TearDown() override;

  // Draws a frame and returns its pixels (also saved as the test's PNG).
  engine::Pixels Render();

  // An orthographic camera at z = -10 looking along +Z, seeing `half_height` units up and down.
  engine::Camera* AddCamera(const std::string& name, float half_height = 5.0f);
  // A texture of one colour.
  static std::shared_ptr<engine::TextureAsset> SolidTexture(const glm::vec4& color, int width = 4,
                                                            int height = 4);
  // The whole texture as a sprite of `pixels_per_unit`.
  static std::shared_ptr<engine::SpriteAsset> WholeSprite(
      std::shared_ptr<engine::TextureAsset> texture, float pixels_per_unit);

  // The pixel at (x, y) from the top-left, as 0-255 channels.
  static glm::ivec4 At(const engine::Pixels& pixels, int x, int y);

  std::unique_ptr<engine::OffscreenSurface> surface_;
  std::unique_ptr<engine::SceneRenderer> renderer_;
  int frame_ = 0;
};

// Matches a pixel against an expected colour within a tolerance per channel.
::testing::AssertionResult NearColor(const glm::ivec4& actual, const glm::ivec4& expected,
                                     int tolerance = 2);

}  // namespace render_testing
