/*
 * Consistency checks over a mesh's plain arrays: one finds the highest bone that some vertex
 * really follows, the other stops at the first mismatch that would make a draw read outside an
 * array. Both compute their answer afresh on each call.
 */
#include "engine/render/mesh/mesh.h"

#include <algorithm>

namespace engine {

int Mesh::max_joint() const {
  int highest = -1;
  // A joint counts only with a positive weight: joints (7, 2, 0, 0) with weights (0, 1, 0, 0) give
  // 2, not 7.
  for (std::size_t v = 0; v < joints.size() && v < weights.size(); ++v)
    for (int i = 0; i < 4; ++i)
      if (weights[v][i] > 0) highest = std::max(highest, static_cast<int>(joints[v][i]));
  return highest;
}

std::string Mesh::Problem() const {
  const std::size_t n = positions.size();
  const std::pair<const char*, std::size_t> attributes[] = {
      {"normals", normals.size()}, {"tangents", tangents.size()}, {"uv0", uv0.size()},
      {"uv1", uv1.size()},         {"colors", colors.size()},     {"joints", joints.size()},
      {"weights", weights.size()}};
  for (const auto& [name, size] : attributes)
    if (size != 0 && size != n)
      return std::string(name) + " has " + std::to_string(size) + " values for " +
             std::to_string(n) + " vertices";
  if (indices.size() % 3 != 0)
    return std::to_string(indices.size()) + " indices do not make whole triangles";
  for (std::uint32_t index : indices)
    if (index >= n)
      return "index " + std::to_string(index) + " is out of range (" + std::to_string(n) +
             " vertices)";
  // The sum is taken in 64 bits, since in 32 bits a huge first_index could wrap round to a small
  // number and pass.
  for (const Submesh& submesh : submeshes)
    if (std::uint64_t{submesh.first_index} + submesh.index_count > indices.size())
      return "a submesh runs past the " + std::to_string(indices.size()) + " indices";
  return {};
}

}  // namespace engine
