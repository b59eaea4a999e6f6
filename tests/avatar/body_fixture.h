#pragma once

#include <glm/vec4.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/mesh/mesh_renderer.h"
#include "engine/scene_object.h"

namespace avatar_test {

// One outfit part of a test body: a quad grid of `width` x `height` units whose lower half follows
// `lower_bone` and whose upper half follows `upper_bone`, at `offset` from the body (the part's
// object also carries a scale, so its matrix is more than a move), with a texture of
// `texture_size` pixels in two colours split along its diagonal.
struct PartSpec {
  std::string name;
  glm::vec3 offset;
  float width, height;
  std::string lower_bone, upper_bone;
  int texture_size;
  glm::vec4 color_a, color_b;
};

// The parts of the standard body: a head, a coat, trousers and shoes.
std::vector<PartSpec> StandardParts();

// Builds a body "Nan" under `parent`: the skeleton Bip001 -> Spine -> Neck, with Bip001 -> Legs,
// and one skinned part per spec as a direct child of the body.
engine::SceneObject* MakeBody(const std::vector<PartSpec>& parts,
                              engine::Transform* parent = nullptr, bool with_skeleton_root = true);

// A texture of one colour below the diagonal from bottom-left to top-right, another above it.
std::shared_ptr<engine::TextureAsset> DiagonalTexture(int size, const glm::vec4& a,
                                                      const glm::vec4& b);

// The skinned renderers under `root` in hierarchy order.
std::vector<engine::SkinnedMeshRenderer*> SkinnedParts(engine::SceneObject& root);

}  // namespace avatar_test
