#pragma once

#include <glm/vec4.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class Material;
class Mesh;
class MeshRenderer;
class SceneObject;
}  // namespace engine

namespace avatar {

// What merging the parts' looks gives: one material whose "_MainTex" is an atlas of every
// part's texture, and each part's rectangle in it.
struct MergedLook {
  std::shared_ptr<engine::Material> material;
  std::vector<glm::vec4> rects;
};

// The atlas is at most this many pixels wide and high, with this much room between textures.
inline constexpr int kAtlasSize = 1024;
inline constexpr int kAtlasPadding = 10;

// Copies each renderer's "_MainTex" (a new 32-bit texture without mip levels), makes the merged
// material from the first renderer's and packs the copies into its atlas. Logs an error naming
// `body` and the part, and gives nothing, when a part has no material, no "_MainTex" or one whose
// pixels cannot be read.
std::optional<MergedLook> MergeLooks(const std::vector<engine::MeshRenderer*>& renderers,
                                     const engine::SceneObject& body);

// A copy of `mesh` whose first texture coordinates lie in `rect` of the atlas.
std::shared_ptr<engine::Mesh> RemappedCopy(const engine::Mesh& mesh, const glm::vec4& rect);

// The renderers of type T under `root` (itself included) that draw now, in hierarchy order.
template <class T>
std::vector<T*> DrawingRenderers(engine::SceneObject& root);

}  // namespace avatar
