#pragma once

#include <cstdint>
#include <glm/ext/vector_uint4_sized.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <string>
#include <vector>

#include "engine/object.h"

namespace engine {

// The most bones one skinned mesh may have: the skinning shader holds this many matrices, which
// stays within the vertex uniforms OpenGL ES 3.0 promises (256 vectors).
inline constexpr int kMaxSkinBones = 60;

// Triangles with their vertex attributes, as the mesh renderers draw them. Every attribute is
// either empty or holds one value per position. Submeshes are index ranges, each drawn with the
// renderer's material of the same index.
class Mesh : public Object {
 public:
  struct Submesh {
    std::uint32_t first_index = 0;
    std::uint32_t index_count = 0;
  };

  explicit Mesh(std::string name = {}) : Object(std::move(name)) {}

  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;
  std::vector<glm::vec4> tangents;  // xyz and the bitangent's sign in w
  std::vector<glm::vec2> uv0;
  std::vector<glm::vec2> uv1;
  std::vector<glm::vec4> colors;
  std::vector<glm::u16vec4> joints;  // indices into the skin's bones
  std::vector<glm::vec4> weights;
  std::vector<std::uint32_t> indices;
  std::vector<Submesh> submeshes;

  std::size_t vertex_count() const { return positions.size(); }
  bool empty() const { return indices.empty(); }
  bool skinned() const { return !joints.empty() && !weights.empty(); }
  // The highest joint index a weighted vertex uses, or -1.
  int max_joint() const;
  // What makes the mesh unfit to draw (an attribute of the wrong length, an index past the
  // vertices, a submesh past the indices), or empty when it is sound.
  std::string Problem() const;

  // Grows whenever the contents change, so the GPU copy is refreshed.
  std::uint64_t version = 0;
};

}  // namespace engine
