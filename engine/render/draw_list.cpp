/*
 * Collects draws as small items that point by index into two shared arrays, one of quads and one
 * of mesh draws. Sort moves only the items, so the indices stay valid and a quad item's quads stay
 * contiguous. Clear empties all three arrays together, since an item left behind would point at
 * nothing.
 */
#include "engine/render/draw_list.h"

#include <algorithm>
#include <tuple>

#include "engine/render/shader.h"

namespace engine {

std::array<std::uint8_t, 4> PackColor(const glm::vec4& color) {
  std::array<std::uint8_t, 4> packed;
  // Adding 0.5 before the cast rounds to nearest: 0.5 gives 127.5 + 0.5 = 128. The clamp keeps the
  // result within a byte.
  for (int i = 0; i < 4; ++i)
    packed[i] = static_cast<std::uint8_t>(std::clamp(color[i], 0.0f, 1.0f) * 255.0f + 0.5f);
  return packed;
}

Quad Quad::Rect(glm::vec2 min, glm::vec2 max, glm::vec2 uv_min, glm::vec2 uv_max,
                const glm::vec4& color) {
  const auto packed = PackColor(color);
  return Quad{{QuadVertex{{min.x, min.y, 0}, {uv_min.x, uv_min.y}, packed},
               QuadVertex{{max.x, min.y, 0}, {uv_max.x, uv_min.y}, packed},
               QuadVertex{{max.x, max.y, 0}, {uv_max.x, uv_max.y}, packed},
               QuadVertex{{min.x, max.y, 0}, {uv_min.x, uv_max.y}, packed}}};
}

void DrawList::AddQuads(const DrawOrder& order, const Material& material,
                        const TextureAsset* texture, std::span<const Quad> quads,
                        const glm::mat4& model) {
  if (quads.empty()) return;
  Item item;
  item.order = order;
  item.material = &material;
  item.texture = texture;
  item.model = model;
  // Taken before the insert: with 3 quads stored and 2 added, the item covers quads 3 and 4.
  item.first_quad = static_cast<std::uint32_t>(quads_.size());
  item.quad_count = static_cast<std::uint32_t>(quads.size());
  item.sequence = static_cast<std::uint32_t>(items_.size());
  quads_.insert(quads_.end(), quads.begin(), quads.end());
  items_.push_back(item);
}

void DrawList::AddMesh(const DrawOrder& order, const Material& material, MeshDraw mesh) {
  Item item;
  item.order = order;
  item.material = &material;
  item.model = mesh.model;
  // The quad range stays 0, 0, so a mesh item adds nothing to the quad buffer.
  item.mesh = static_cast<int>(meshes_.size());
  item.sequence = static_cast<std::uint32_t>(items_.size());
  meshes_.push_back(std::move(mesh));
  items_.push_back(item);
}

void DrawList::Sort() {
  std::sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
    if (a.order.queue != b.order.queue) return a.order.queue < b.order.queue;
    if (a.order.queue < kTransparentQueue) {
      if (a.order.depth != b.order.depth) return a.order.depth < b.order.depth;
    } else {
      if (a.order.sorting_layer != b.order.sorting_layer)
        return a.order.sorting_layer < b.order.sorting_layer;
      if (a.order.sorting_order != b.order.sorting_order)
        return a.order.sorting_order < b.order.sorting_order;
      if (a.order.depth != b.order.depth) return a.order.depth > b.order.depth;
    }
    // std::sort may swap equal items, so the order of adding decides ties explicitly.
    return a.sequence < b.sequence;
  });
}

void DrawList::Clear() {
  items_.clear();
  quads_.clear();
  meshes_.clear();
}

}  // namespace engine
