/*
 * Turns a mesh's separate attribute arrays into one interleaved vertex buffer and draws index
 * ranges from it. A draw first drops the GL objects of meshes that are gone, then looks up the
 * entry by the mesh's address, uploads if the recorded version differs, and issues the call. The
 * vertex array remembers the attribute layout and the index buffer, so those are set up once and
 * later uploads only replace the buffers' contents.
 */
#include "engine/render/mesh/mesh_buffers.h"

#include <epoxy/gl.h>

#include <array>
#include <cstddef>
#include <glm/common.hpp>
#include <vector>

#include "engine/render/mesh/mesh.h"

namespace engine {
namespace {

// One vertex as the shaders read it. Attributes a mesh lacks take their neutral value: normal
// +Z, tangent +X, white, joint 0 with the whole weight.
struct Vertex {
  glm::vec3 position{0.0f};
  glm::vec2 uv0{0.0f};
  std::array<std::uint8_t, 4> color{255, 255, 255, 255};
  glm::vec3 normal{0, 0, 1};
  glm::vec2 uv1{0.0f};
  glm::vec4 tangent{1, 0, 0, 1};
  glm::u16vec4 joints{0};
  glm::vec4 weights{1, 0, 0, 0};
};

// Out-of-range values are clamped and the rest rounded to the nearest byte: 0.5 becomes 127.5 +
// 0.5 = 128, and 1.2 becomes 255.
std::uint8_t Channel(float value) {
  return static_cast<std::uint8_t>(glm::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f);
}

std::vector<Vertex> Interleave(const Mesh& mesh) {
  std::vector<Vertex> vertices(mesh.vertex_count());
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    Vertex& v = vertices[i];
    v.position = mesh.positions[i];
    if (i < mesh.uv0.size()) v.uv0 = mesh.uv0[i];
    if (i < mesh.colors.size())
      for (int c = 0; c < 4; ++c) v.color[c] = Channel(mesh.colors[i][c]);
    if (i < mesh.normals.size()) v.normal = mesh.normals[i];
    if (i < mesh.uv1.size()) v.uv1 = mesh.uv1[i];
    if (i < mesh.tangents.size()) v.tangent = mesh.tangents[i];
    if (i < mesh.joints.size()) v.joints = mesh.joints[i];
    if (i < mesh.weights.size()) v.weights = mesh.weights[i];
  }
  return vertices;
}

// Captures the buffer bound to GL_ARRAY_BUFFER at the time of the call into the bound vertex
// array, so both must be bound first. Integer data reaches the shader as floats: normalized, a
// byte of 255 reads as 1.0; not normalized, joint 7 reads as 7.0.
void Attribute(unsigned location, int size, unsigned type, bool normalized, std::size_t offset) {
  glEnableVertexAttribArray(location);
  glVertexAttribPointer(location, size, type, normalized ? GL_TRUE : GL_FALSE, sizeof(Vertex),
                        reinterpret_cast<const void*>(offset));
}

}  // namespace

MeshBuffers::~MeshBuffers() {
  for (auto& [mesh, gpu] : meshes_) Release(gpu);
}

void MeshBuffers::Release(const Gpu& gpu) {
  glDeleteVertexArrays(1, &gpu.vertex_array);
  glDeleteBuffers(1, &gpu.vertices);
  glDeleteBuffers(1, &gpu.indices);
}

void MeshBuffers::CollectReleased() {
  std::erase_if(meshes_, [](const auto& entry) {
    if (!entry.second.owner.expired()) return false;
    Release(entry.second);
    return true;
  });
}

void MeshBuffers::Upload(Gpu& gpu, const Mesh& mesh) {
  if (!gpu.vertex_array) {
    glGenVertexArrays(1, &gpu.vertex_array);
    glGenBuffers(1, &gpu.vertices);
    glGenBuffers(1, &gpu.indices);
    glBindVertexArray(gpu.vertex_array);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vertices);
    Attribute(0, 3, GL_FLOAT, false, offsetof(Vertex, position));
    Attribute(1, 2, GL_FLOAT, false, offsetof(Vertex, uv0));
    Attribute(2, 4, GL_UNSIGNED_BYTE, true, offsetof(Vertex, color));
    Attribute(3, 3, GL_FLOAT, false, offsetof(Vertex, normal));
    Attribute(4, 2, GL_FLOAT, false, offsetof(Vertex, uv1));
    Attribute(5, 4, GL_FLOAT, false, offsetof(Vertex, tangent));
    Attribute(6, 4, GL_UNSIGNED_SHORT, false, offsetof(Vertex, joints));
    Attribute(7, 4, GL_FLOAT, false, offsetof(Vertex, weights));
    // The index buffer binding belongs to the vertex array, so it must be made while that is
    // bound; the index upload below relies on it.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indices);
  }
  glBindVertexArray(gpu.vertex_array);
  const std::vector<Vertex> vertices = Interleave(mesh);
  glBindBuffer(GL_ARRAY_BUFFER, gpu.vertices);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)),
               vertices.data(), GL_STATIC_DRAW);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * 4),
               mesh.indices.data(), GL_STATIC_DRAW);
  gpu.version = mesh.version;
}

void MeshBuffers::DrawSubmesh(const std::shared_ptr<const Mesh>& mesh, std::size_t submesh) {
  // Must come before the lookup: a new mesh can be allocated at the address of a destroyed one,
  // and with an equal version it would be drawn with the old mesh's triangles.
  CollectReleased();
  Gpu& gpu = meshes_[mesh.get()];  // released meshes were just dropped, so this is `mesh`'s
  gpu.owner = mesh;
  // A new entry's version has all bits set, so a mesh still at version 0 is uploaded on its first
  // draw.
  if (gpu.version != mesh->version) Upload(gpu, *mesh);
  glBindVertexArray(gpu.vertex_array);
  // A submesh number past the list means the whole index buffer, which is how a mesh without
  // submeshes is drawn.
  const Mesh::Submesh range =
      submesh < mesh->submeshes.size()
          ? mesh->submeshes[submesh]
          : Mesh::Submesh{0, static_cast<std::uint32_t>(mesh->indices.size())};
  // The last argument is a byte offset into the bound index buffer: first_index 6 starts at byte
  // 24.
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(range.index_count), GL_UNSIGNED_INT,
                 reinterpret_cast<const void*>(static_cast<std::uintptr_t>(range.first_index) * 4));
}

}  // namespace engine
