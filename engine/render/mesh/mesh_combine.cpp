#include "engine/render/mesh/mesh_combine.h"

#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>

#include "engine/render/mesh/mesh.h"

namespace engine {
namespace {

// Appends `count` values of `from` to `to`, or `fallback` where `from` has none; `to` is only
// kept when some entry has the attribute.
template <class T, class Map>
void Append(std::vector<T>& to, const std::vector<T>& from, std::size_t count, const T& fallback,
            Map map) {
  for (std::size_t i = 0; i < count; ++i) to.push_back(i < from.size() ? map(from[i]) : fallback);
}

}  // namespace

CombinedMesh CombineMeshes(const std::vector<CombineEntry>& entries, std::string name) {
  CombinedMesh result{std::make_shared<Mesh>(std::move(name)), {}};
  Mesh& out = *result.mesh;
  auto any = [&](auto member) {
    for (const CombineEntry& e : entries)
      if (e.mesh && !((*e.mesh).*member).empty()) return true;
    return false;
  };
  const bool normals = any(&Mesh::normals), tangents = any(&Mesh::tangents), uv0 = any(&Mesh::uv0),
             uv1 = any(&Mesh::uv1), colors = any(&Mesh::colors), skinned = any(&Mesh::joints);
  auto same = [](const auto& v) { return v; };
  for (const CombineEntry& entry : entries) {
    if (!entry.mesh) continue;
    const Mesh& part = *entry.mesh;
    const std::size_t n = part.vertex_count();
    const auto base = static_cast<std::uint32_t>(out.positions.size());
    const glm::mat3 linear(entry.matrix);
    const glm::mat3 normal_matrix = glm::transpose(glm::inverse(linear));
    Append(out.positions, part.positions, n, glm::vec3(0.0f),
           [&](const glm::vec3& p) { return glm::vec3(entry.matrix * glm::vec4(p, 1.0f)); });
    if (normals)
      Append(out.normals, part.normals, n, glm::vec3(0, 0, 1),
             [&](const glm::vec3& v) { return glm::normalize(normal_matrix * v); });
    if (tangents)
      Append(out.tangents, part.tangents, n, glm::vec4(1, 0, 0, 1), [&](const glm::vec4& t) {
        return glm::vec4(glm::normalize(linear * glm::vec3(t)), t.w);
      });
    if (uv0) Append(out.uv0, part.uv0, n, glm::vec2(0.0f), same);
    if (uv1) Append(out.uv1, part.uv1, n, glm::vec2(0.0f), same);
    if (colors) Append(out.colors, part.colors, n, glm::vec4(1.0f), same);
    if (skinned) {
      const auto offset = static_cast<std::uint16_t>(result.bind_poses.size());
      Append(out.joints, part.joints, n, glm::u16vec4(offset, 0, 0, 0),
             [&](const glm::u16vec4& j) { return j + glm::u16vec4(offset); });
      Append(out.weights, part.weights, n, glm::vec4(1, 0, 0, 0), same);
    }
    for (std::uint32_t index : part.indices) out.indices.push_back(base + index);
    const glm::mat4 to_part = glm::inverse(entry.matrix);
    for (const glm::mat4& bind : entry.bind_poses) result.bind_poses.push_back(bind * to_part);
  }
  out.submeshes = {{0, static_cast<std::uint32_t>(out.indices.size())}};
  return result;
}

}  // namespace engine
