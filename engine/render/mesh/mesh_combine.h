#pragma once

#include <glm/mat4x4.hpp>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Mesh;

// One part of a merge: a mesh, the matrix that takes it into the merged mesh's space, and, for
// a skinned part, the inverse bind matrices of its bones.
struct CombineEntry {
  std::shared_ptr<const Mesh> mesh;
  glm::mat4 matrix{1.0f};
  std::vector<glm::mat4> bind_poses;
};

struct CombinedMesh {
  std::shared_ptr<Mesh> mesh;
  // The entries' bind poses in entry order, each multiplied by the inverse of its entry's
  // matrix, so that skinning the moved vertices gives the picture the part gave on its own.
  std::vector<glm::mat4> bind_poses;
};

// Merges the entries in order into one mesh with one submesh. Positions, normals and tangents
// are taken through each entry's matrix; bone indices are offset by the bind poses of the
// entries before, so they refer to the entry's own bones in a bone list concatenated in entry
// order. Attributes only some entries have are filled with their neutral values for the others.
CombinedMesh CombineMeshes(const std::vector<CombineEntry>& entries, std::string name);

}  // namespace engine
