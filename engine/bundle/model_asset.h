#pragma once

#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/bundle/asset.h"

namespace engine {

class Mesh;
class TextureAsset;

// A node of the model's hierarchy: it becomes a scene object of the same name.
struct ModelNode {
  std::string name;
  glm::vec3 translation{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 scale{1.0f};
  std::vector<int> children;  // node indices
  int mesh = -1;              // index into meshes()
  int skin = -1;              // index into skins()
};

// A mesh of the model and the material of each of its submeshes (-1: the default material).
struct ModelMesh {
  std::shared_ptr<Mesh> mesh;  // an empty mesh stands in for one that did not load
  std::vector<int> materials;
};

// The bones of a skinned mesh: joint nodes and the matrices that take the mesh into each
// joint's space at bind time.
struct ModelSkin {
  std::string name;
  std::vector<int> joints;  // node indices
  std::vector<glm::mat4> inverse_bind_matrices;
};

// The base-colour part of a material: colour times texture.
struct ModelMaterial {
  std::string name;
  glm::vec4 base_color{1.0f};
  int base_color_texture = -1;  // index into textures()
  bool blend = false;           // alpha-blended rather than opaque
  bool double_sided = false;
};

// Keyframes of one node property, kept as data for clip animation.
struct ModelAnimationChannel {
  enum class Property { Translation, Rotation, Scale };
  enum class Interpolation { Linear, Step, CubicSpline };
  int node = -1;
  Property property = Property::Translation;
  Interpolation interpolation = Interpolation::Linear;
  std::vector<float> times;  // seconds, ascending
  // One value per time (three per time for cubic splines: in-tangent, value, out-tangent);
  // rotations are quaternions as (x, y, z, w), the others use xyz.
  std::vector<glm::vec4> values;
};

struct ModelAnimation {
  std::string name;
  float duration = 0;  // seconds
  std::vector<ModelAnimationChannel> channels;
};

// A glTF 2.0 model (".gltf" with embedded buffers, or ".glb"): meshes with positions, normals,
// tangents, two texture coordinate sets (flipped to count v from the bottom, as textures
// do), colours, joints and weights; skins; the node hierarchy;
// animations; base-colour textures (PNG). Buffers and images outside the file are not read.
//
// A file that does not parse, refers to a missing buffer or has a broken hierarchy does not
// decode. A mesh with an index out of range, a joint beyond its skin or a bad accessor is logged
// as an error naming the asset and the mesh and loads as an empty mesh, so the rest of the model
// still draws.
class ModelAsset : public Asset {
 public:
  static constexpr AssetKind kKind = AssetKind::Model;
  explicit ModelAsset(std::string name) : Asset(kKind, std::move(name)) {}
  // Throws std::runtime_error naming what is wrong when the model cannot be read at all.
  static std::shared_ptr<ModelAsset> Decode(std::string name, std::span<const std::uint8_t> bytes);

  std::vector<ModelNode> nodes;
  std::vector<int> roots;  // the top nodes of the scene, in order
  std::vector<ModelMesh> meshes;
  std::vector<ModelSkin> skins;
  std::vector<ModelMaterial> materials;
  std::vector<std::shared_ptr<TextureAsset>> textures;  // null where an image did not decode
  std::vector<ModelAnimation> animations;
};

}  // namespace engine
