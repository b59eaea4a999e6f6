#include "avatar/outfit_merge.h"

#include "engine/bundle/texture_asset.h"
#include "engine/log.h"
#include "engine/render/material.h"
#include "engine/render/mesh/mesh.h"
#include "engine/render/mesh/mesh_renderer.h"
#include "engine/render/render_texture.h"
#include "engine/render/texture_atlas.h"
#include "engine/scene_object.h"

namespace avatar {
namespace {

using engine::TextureAsset;

// The readable "_MainTex" of a part's material, or an empty pointer after logging why not.
std::shared_ptr<TextureAsset> MainTexture(const engine::MeshRenderer& renderer,
                                          const engine::SceneObject& body) {
  const auto fail = [&](const std::string& why) {
    engine::Log::Error("merging " + body.name() + " stopped: the part " +
                       renderer.scene_object()->name() + " " + why);
    return nullptr;
  };
  const auto& materials = renderer.shared_materials();
  if (materials.empty() || !materials.front()) return fail("has no material");
  const engine::TextureSlot* slot = materials.front()->GetTexture(engine::Material::kMainTexture);
  if (!slot || !slot->texture)
    return fail("has no texture \"_MainTex\" in its material " + materials.front()->name());
  // A render texture keeps its pixels on the GPU only.
  if (dynamic_cast<const engine::RenderTexture*>(slot->texture.get()))
    return fail("has a texture \"_MainTex\" whose pixels cannot be read (" + slot->texture->name() +
                ")");
  return slot->texture;
}

template <class T>
void Collect(engine::SceneObject& object, std::vector<T*>& found) {
  if (!object.active_in_hierarchy()) return;
  for (T* renderer : object.GetComponents<T>())
    if (renderer->enabled) found.push_back(renderer);
  for (engine::Transform* child : object.transform().children())
    Collect(*child->scene_object(), found);
}

}  // namespace

template <class T>
std::vector<T*> DrawingRenderers(engine::SceneObject& root) {
  std::vector<T*> found;
  Collect(root, found);
  return found;
}
template std::vector<engine::MeshRenderer*> DrawingRenderers(engine::SceneObject&);
template std::vector<engine::SkinnedMeshRenderer*> DrawingRenderers(engine::SceneObject&);

std::optional<MergedLook> MergeLooks(const std::vector<engine::MeshRenderer*>& renderers,
                                     const engine::SceneObject& body) {
  std::vector<std::shared_ptr<TextureAsset>> copies;
  for (const engine::MeshRenderer* renderer : renderers) {
    auto texture = MainTexture(*renderer, body);
    if (!texture) return std::nullopt;
    auto copy = std::make_shared<TextureAsset>(texture->name(), texture->width(), texture->height(),
                                               texture->rgba());
    copy->format = engine::TextureFormat::ARGB32;
    copy->mipmaps = false;
    copy->Apply();
    copies.push_back(std::move(copy));
  }
  MergedLook look;
  if (!renderers.empty()) {
    look.material = renderers.front()->shared_materials().front()->Instance();
    look.material->set_name(body.name() + " merged");
  }
  std::vector<const TextureAsset*> inputs;
  for (const auto& copy : copies) inputs.push_back(copy.get());
  engine::TextureAtlas atlas =
      engine::PackTextures(inputs, kAtlasSize, kAtlasPadding, body.name() + " atlas");
  if (atlas.scale < 1.0f)
    engine::Log::Warning("merging " + body.name() + ": the " + std::to_string(inputs.size()) +
                         " textures do not fit in " + std::to_string(kAtlasSize) + " x " +
                         std::to_string(kAtlasSize) + " pixels and are scaled by " +
                         std::to_string(atlas.scale));
  look.rects = std::move(atlas.rects);
  if (look.material) look.material->SetTexture(engine::Material::kMainTexture, atlas.texture);
  return look;
}

std::shared_ptr<engine::Mesh> RemappedCopy(const engine::Mesh& mesh, const glm::vec4& rect) {
  auto copy = std::make_shared<engine::Mesh>(mesh);
  for (glm::vec2& uv : copy->uv0) uv = glm::vec2(rect.x + uv.x * rect.z, rect.y + uv.y * rect.w);
  return copy;
}

}  // namespace avatar
