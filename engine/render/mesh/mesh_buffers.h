#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace engine {

class Mesh;

// The GL copies of meshes: one vertex array with an interleaved vertex buffer and an index
// buffer per mesh, uploaded on first use and again when the mesh's version changes, released
// once the mesh is gone. Lives in one GL context and must be destroyed while it is current.
class MeshBuffers {
 public:
  MeshBuffers() = default;
  ~MeshBuffers();
  MeshBuffers(const MeshBuffers&) = delete;
  MeshBuffers& operator=(const MeshBuffers&) = delete;

  // Binds the mesh's vertex array (attribute locations as shader.h lists them) and draws the
  // submesh's triangles.
  void DrawSubmesh(const std::shared_ptr<const Mesh>& mesh, std::size_t submesh);

 private:
  struct Gpu {
    std::weak_ptr<const Mesh> owner;
    unsigned vertex_array = 0;
    unsigned vertices = 0;
    unsigned indices = 0;
    std::uint64_t version = ~0ull;
  };

  void Upload(Gpu& gpu, const Mesh& mesh);
  static void Release(const Gpu& gpu);
  void CollectReleased();

  std::unordered_map<const Mesh*, Gpu> meshes_;
};

}  // namespace engine
