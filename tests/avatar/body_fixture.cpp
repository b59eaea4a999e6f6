#include "tests/avatar/body_fixture.h"

#include <map>

#include "engine/bundle/texture_asset.h"
#include "engine/render/material.h"
#include "engine/render/mesh/mesh.h"
#include "engine/transform.h"

namespace avatar_test {

std::vector<PartSpec> StandardParts() {
  return {
      {"Head",
       {0, 1.6f, 0},
       0.8f,
       0.8f,
       "Neck",
       "Neck",
       64,
       {1, 0.8f, 0.6f, 1},
       {0.3f, 0.2f, 0, 1}},
      {"Coat", {0, 0.5f, 0}, 1.4f, 1.1f, "Bip001", "Spine", 128, {0, 0.4f, 0.9f, 1}, {1, 1, 1, 1}},
      {"Pants",
       {0, -0.5f, 0},
       1.0f,
       1.0f,
       "Bip001",
       "Legs",
       32,
       {0.2f, 0.2f, 0.2f, 1},
       {0.6f, 0, 0, 1}},
      {"Shoes", {0, -1.2f, 0}, 1.2f, 0.3f, "Legs", "Legs", 16, {0.5f, 0.3f, 0, 1}, {0, 0, 0, 1}},
  };
}

std::shared_ptr<engine::TextureAsset> DiagonalTexture(int size, const glm::vec4& a,
                                                      const glm::vec4& b) {
  auto texture = std::make_shared<engine::TextureAsset>("diagonal", size, size,
                                                        engine::TextureFormat::RGBA32, false);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) texture->SetPixel(x, y, y < x ? a : b);
  texture->Apply();
  return texture;
}

namespace {

// A grid of 4 x 4 quads centred on the part's origin, in a part object scaled by 2 (the mesh is
// half the size), weighted by height between two bones.
std::shared_ptr<engine::Mesh> PartMesh(const PartSpec& spec,
                                       const std::map<std::string, int>& bone) {
  auto mesh = std::make_shared<engine::Mesh>(spec.name);
  constexpr int kCells = 4;
  for (int j = 0; j <= kCells; ++j)
    for (int i = 0; i <= kCells; ++i) {
      const float u = static_cast<float>(i) / kCells, v = static_cast<float>(j) / kCells;
      mesh->positions.emplace_back((u - 0.5f) * spec.width / 2, (v - 0.5f) * spec.height / 2, 0);
      mesh->normals.emplace_back(0, 0, -1);
      mesh->uv0.emplace_back(u, v);
      mesh->joints.emplace_back(bone.at(spec.lower_bone), bone.at(spec.upper_bone), 0, 0);
      mesh->weights.emplace_back(1 - v, v, 0, 0);
    }
  for (int j = 0; j < kCells; ++j)
    for (int i = 0; i < kCells; ++i) {
      const std::uint32_t a = j * (kCells + 1) + i, b = a + 1, c = a + kCells + 1, d = c + 1;
      mesh->indices.insert(mesh->indices.end(), {a, c, b, b, c, d});
    }
  mesh->submeshes = {{0, static_cast<std::uint32_t>(mesh->indices.size())}};
  return mesh;
}

}  // namespace

engine::SceneObject* MakeBody(const std::vector<PartSpec>& parts, engine::Transform* parent,
                              bool with_skeleton_root) {
  auto* body = engine::SceneObject::Create("Nan", parent);
  auto* root =
      engine::SceneObject::Create(with_skeleton_root ? "Bip001" : "Skeleton", &body->transform());
  auto* spine = engine::SceneObject::Create("Spine", &root->transform());
  spine->transform().set_local_position({0, 0.3f, 0});
  auto* neck = engine::SceneObject::Create("Neck", &spine->transform());
  neck->transform().set_local_position({0, 0.9f, 0});
  auto* legs = engine::SceneObject::Create("Legs", &root->transform());
  legs->transform().set_local_position({0, -0.8f, 0});
  // Every part is skinned to all four bones, in the same order.
  const std::vector<engine::Transform*> bones = {&root->transform(), &spine->transform(),
                                                 &neck->transform(), &legs->transform()};
  const std::map<std::string, int> index = {{"Bip001", 0}, {"Spine", 1}, {"Neck", 2}, {"Legs", 3}};
  for (const PartSpec& spec : parts) {
    auto* object = engine::SceneObject::Create(spec.name, &body->transform());
    object->transform().set_local_position(spec.offset);
    object->transform().set_local_scale({2, 2, 2});
    auto* renderer = object->AddComponent<engine::SkinnedMeshRenderer>();
    renderer->mesh = PartMesh(spec, index);
    const glm::mat4 part_to_world = object->transform().local_to_world();
    for (engine::Transform* bone : bones) {
      renderer->bones.emplace_back(bone);
      renderer->bind_poses.push_back(glm::inverse(bone->local_to_world()) * part_to_world);
    }
    auto material = std::make_shared<engine::Material>(
        engine::SkinnedMeshRenderer::SkinnedUnlitShader(), spec.name);
    material->SetTexture(engine::Material::kMainTexture,
                         DiagonalTexture(spec.texture_size, spec.color_a, spec.color_b));
    renderer->set_shared_materials({material});
  }
  return body;
}

std::vector<engine::SkinnedMeshRenderer*> SkinnedParts(engine::SceneObject& root) {
  std::vector<engine::SkinnedMeshRenderer*> found;
  if (!root.active_in_hierarchy()) return found;
  for (auto* r : root.GetComponents<engine::SkinnedMeshRenderer>()) found.push_back(r);
  for (engine::Transform* child : root.transform().children())
    for (auto* r : SkinnedParts(*child->scene_object())) found.push_back(r);
  return found;
}

}  // namespace avatar_test
