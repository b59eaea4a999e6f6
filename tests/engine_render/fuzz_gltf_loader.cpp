// Fuzz target: arbitrary bytes decoded as a glTF model (text or binary). A model that decodes
// must be safe to build: every mesh sound, every index a node refers to in range, every skinned
// mesh within its skin's joints.
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "engine/bundle/model_asset.h"
#include "engine/render/mesh/mesh.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::shared_ptr<engine::ModelAsset> model;
  try {
    model = engine::ModelAsset::Decode("fuzz", std::span(data, size));
  } catch (const std::runtime_error&) {
    return 0;  // refused with a reason
  }
  for (const engine::ModelMesh& mesh : model->meshes)
    if (!mesh.mesh || !mesh.mesh->Problem().empty()) __builtin_trap();
  for (int root : model->roots)
    if (root < 0 || static_cast<std::size_t>(root) >= model->nodes.size()) __builtin_trap();
  for (const engine::ModelNode& node : model->nodes) {
    for (int child : node.children)
      if (child < 0 || static_cast<std::size_t>(child) >= model->nodes.size()) __builtin_trap();
    if (node.mesh >= static_cast<int>(model->meshes.size())) __builtin_trap();
    if (node.skin >= static_cast<int>(model->skins.size())) __builtin_trap();
    if (node.mesh >= 0 && node.skin >= 0 && model->meshes[node.mesh].mesh->skinned() &&
        model->meshes[node.mesh].mesh->max_joint() >=
            static_cast<int>(model->skins[node.skin].joints.size()))
      __builtin_trap();
  }
  for (const engine::ModelSkin& skin : model->skins)
    for (int joint : skin.joints)
      if (joint < 0 || static_cast<std::size_t>(joint) >= model->nodes.size()) __builtin_trap();
  return 0;
}
