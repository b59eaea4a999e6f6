#include "engine/render/mesh/model_instance.h"

#include <vector>

#include "engine/animation/clip_animation.h"
#include "engine/animation/model_clips.h"
#include "engine/bundle/model_asset.h"
#include "engine/bundle/texture_asset.h"
#include "engine/render/material.h"
#include "engine/render/mesh/mesh.h"
#include "engine/render/mesh/mesh_renderer.h"
#include "engine/scene_object.h"
#include "engine/transform.h"

namespace engine {
namespace {

std::shared_ptr<Material> MakeMaterial(const ModelAsset& model, int index, bool skinned) {
  const ModelMaterial fallback;
  // An index outside the list, such as -1, selects a default-constructed ModelMaterial.
  const ModelMaterial& source =
      index >= 0 && static_cast<std::size_t>(index) < model.materials.size()
          ? model.materials[index]
          : fallback;
  // Skinning is decided before blending, because the two plain shaders do not apply bones.
  auto shader = skinned        ? SkinnedMeshRenderer::SkinnedUnlitShader()
                : source.blend ? Shader::Find("Unlit/Transparent")
                               : Shader::Find("Unlit/Texture");
  auto material = std::make_shared<Material>(shader, model.name() + "/" + source.name);
  material->SetColor(Material::kColor, source.base_color);
  if (source.base_color_texture >= 0) {
    const auto& texture = model.textures[source.base_color_texture];
    material->SetTexture(Material::kMainTexture, texture ? texture : TextureAsset::Missing());
  }
  // Blended and opaque skinned materials use the same shader, so only the queue sets them apart.
  if (skinned && source.blend) material->render_queue = kTransparentQueue;
  return material;
}

}  // namespace

SceneObject* InstantiateModel(const std::shared_ptr<ModelAsset>& model, Transform* parent) {
  SceneObject* root = SceneObject::Create(model->name(), parent);
  root->SetActive(false);  // no hook runs before the whole hierarchy exists
  const int layer = parent ? parent->scene_object()->layer : 0;
  root->layer = layer;

  std::vector<SceneObject*> objects(model->nodes.size(), nullptr);
  auto build = [&](auto&& self, int index, Transform* under) -> void {
    const ModelNode& node = model->nodes[index];
    SceneObject* object = SceneObject::Create(node.name, under);
    object->layer = layer;
    object->transform().set_local_position(node.translation);
    object->transform().set_local_rotation(node.rotation);
    object->transform().set_local_scale(node.scale);
    objects[index] = object;
    for (int child : node.children) self(self, child, &object->transform());
  };
  for (int top : model->roots) build(build, top, &root->transform());

  for (std::size_t i = 0; i < model->nodes.size(); ++i) {
    const ModelNode& node = model->nodes[i];
    if (!objects[i] || node.mesh < 0) continue;
    const ModelMesh& mesh = model->meshes[node.mesh];
    const bool skinned = node.skin >= 0 && mesh.mesh->skinned();
    std::vector<std::shared_ptr<Material>> materials;
    for (int material : mesh.materials)
      materials.push_back(MakeMaterial(*model, material, skinned));
    if (materials.empty()) materials.push_back(MakeMaterial(*model, -1, skinned));
    MeshRenderer* renderer = nullptr;
    if (skinned) {
      auto* skinned_renderer = objects[i]->AddComponent<SkinnedMeshRenderer>();
      const ModelSkin& skin = model->skins[node.skin];
      for (int joint : skin.joints)
        skinned_renderer->bones.emplace_back(objects[joint] ? &objects[joint]->transform()
                                                            : nullptr);
      skinned_renderer->bind_poses = skin.inverse_bind_matrices;
      renderer = skinned_renderer;
    } else {
      renderer = objects[i]->AddComponent<MeshRenderer>();
    }
    renderer->mesh = mesh.mesh;
    renderer->set_shared_materials(std::move(materials));
  }
  if (!model->animations.empty()) {
    auto* clips = root->AddComponent<ClipAnimation>();
    clips->play_automatically = false;  // a model's animations play when asked
    for (auto& clip : ClipsFromModel(*model)) clips->AddClip(std::move(clip));
  }
  root->SetActive(true);
  return root;
}

}  // namespace engine
