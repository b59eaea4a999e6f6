#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <span>
#include <vector>

namespace engine {

class GlDevice;
class Material;
class TextureAsset;

// One corner of a quad: where it is (in the space the draw's model matrix maps to the world),
// where it samples the main texture, and a colour the shader multiplies in (8 bits a channel).
struct QuadVertex {
  glm::vec3 position{0.0f};
  glm::vec2 uv{0.0f};
  std::array<std::uint8_t, 4> color{255, 255, 255, 255};
};

// Four corners, counter-clockwise from the bottom-left: drawn as two triangles.
struct Quad {
  std::array<QuadVertex, 4> corners;

  // An axis-aligned rectangle from `min` to `max` (x, y; z = 0) showing the texture window
  // `uv_min` to `uv_max` in `color` (0 to 1 per channel).
  static Quad Rect(glm::vec2 min, glm::vec2 max, glm::vec2 uv_min, glm::vec2 uv_max,
                   const glm::vec4& color);
};

std::array<std::uint8_t, 4> PackColor(const glm::vec4& color);

// What a mesh draw sees when its material pass is bound: the program, to set uniforms of its
// own (bone matrices, for example).
struct BoundPass {
  GlDevice* device = nullptr;  // whose context the draw runs in
  unsigned program = 0;
  // The uniform's location in the program, or -1.
  std::function<int(const char* name)> uniform;
};

// Where a draw goes in the frame's order. Within a camera: by render queue; below the
// transparent queue front to back (depth ascending), from it on by sorting layer, then sorting
// order, then back to front. Draws that tie keep the order they were added in.
struct DrawOrder {
  int queue = 3000;
  int sorting_layer = 0;
  int sorting_order = 0;
  float depth = 0;  // distance in front of the camera
};

// The draws of one camera (or one canvas) for one frame, collected before anything is drawn so
// they can be ordered and batched: consecutive quad draws that share material and texture
// become one draw call.
//
// How things plug in: a component that draws derives from Drawable (engine/render/drawable.h)
// and adds its quads or meshes here when the renderer asks. Text adds its glyph quads with the
// glyph atlas as `texture`; a mesh adds a MeshDraw whose `draw` binds its own vertex array (with
// the attribute locations of shader.h) and issues the draw call while the material's pass is
// bound; skinned meshes set their bone matrices through BoundPass::uniform.
class DrawList {
 public:
  struct MeshDraw {
    glm::mat4 model{1.0f};
    std::function<void(const BoundPass&)> draw;
  };
  struct Item {
    DrawOrder order;
    const Material* material = nullptr;
    const TextureAsset* texture = nullptr;  // replaces the material's main texture when set
    glm::mat4 model{1.0f};                  // for quads; meshes carry their own
    std::uint32_t first_quad = 0;
    std::uint32_t quad_count = 0;
    int mesh = -1;  // index into meshes(), or -1 for quads
    std::uint32_t sequence = 0;
  };

  // Quads drawn with `material`, sampling `texture` (nullptr: the material's main texture).
  // The list keeps pointers: the material and texture must live until the frame is drawn.
  void AddQuads(const DrawOrder& order, const Material& material, const TextureAsset* texture,
                std::span<const Quad> quads, const glm::mat4& model = glm::mat4(1.0f));
  void AddMesh(const DrawOrder& order, const Material& material, MeshDraw mesh);

  // Orders the items as DrawOrder says (not needed for a canvas, whose order is the hierarchy's).
  void Sort();
  void Clear();

  const std::vector<Item>& items() const { return items_; }
  const std::vector<Quad>& quads() const { return quads_; }
  const std::vector<MeshDraw>& meshes() const { return meshes_; }

 private:
  std::vector<Item> items_;
  std::vector<Quad> quads_;
  std::vector<MeshDraw> meshes_;
};

}  // namespace engine
