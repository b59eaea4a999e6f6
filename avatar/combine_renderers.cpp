#include "avatar/combine_renderers.h"

#include <vector>

#include "avatar/outfit_merge.h"
#include "core/script_host.h"
#include "engine/log.h"
#include "engine/render/material.h"
#include "engine/render/mesh/mesh.h"
#include "engine/render/mesh/mesh_combine.h"
#include "engine/render/mesh/mesh_renderer.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/world.h"

namespace avatar {

using engine::MeshRenderer;
using engine::SceneObject;
using engine::SkinnedMeshRenderer;

void CombineSkinnedMeshRenderer::OnCreate() {
  if (isAwake) Combine();
}

void CombineSkinnedMeshRenderer::Combine() {
  SceneObject& body = *scene_object();
  SceneObject* holder = SceneObject::Create("combineMesh", &body.transform());
  holder->layer = body.layer;
  combineMesh = &holder->transform();
  rootBone = body.transform().Find("Bip001");
  if (!rootBone)
    engine::Log::Warning("merging " + body.name() + ": it has no skeleton root child Bip001");

  std::vector<SkinnedMeshRenderer*> parts = DrawingRenderers<SkinnedMeshRenderer>(body);
  auto* merged = holder->AddComponent<SkinnedMeshRenderer>();
  const std::optional<MergedLook> look =
      MergeLooks(std::vector<MeshRenderer*>(parts.begin(), parts.end()), body);
  if (!look) {
    // The parts keep drawing the body; no half-made "combineMesh" is left to be found.
    holder->SetActive(false);
    engine::World::Get().Destroy(holder);
    combineMesh = nullptr;
    return;
  }

  std::vector<engine::CombineEntry> entries;
  std::vector<engine::Ref<engine::Transform>> bones;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    SkinnedMeshRenderer& part = *parts[i];
    if (part.scene_object() == &body || !part.mesh) continue;
    bones.insert(bones.end(), part.bones.begin(), part.bones.end());
    // A part with fewer bind poses than bones keeps its bones' indices lined up.
    std::vector<glm::mat4> bind_poses = part.bind_poses;
    bind_poses.resize(part.bones.size(), glm::mat4(1.0f));
    entries.push_back({RemappedCopy(*part.mesh, look->rects[i]), part.transform().local_to_world(),
                       std::move(bind_poses)});
    // Out of the picture at once; gone at the end of the frame.
    part.scene_object()->SetActive(false);
    engine::World::Get().Destroy(part.scene_object());
  }
  engine::CombinedMesh combined = engine::CombineMeshes(entries, body.name() + " combined");
  merged->bones = std::move(bones);
  merged->bind_poses = std::move(combined.bind_poses);
  merged->mesh = std::move(combined.mesh);
  merged->set_shared_materials({look->material});
}

void CombineMeshRenderer::OnCreate() {
  if (isAwake) Combine();
}

void CombineMeshRenderer::Init(std::shared_ptr<core::ScriptFunction> func) {
  Combine();
  if (func) func->Call({});
}

void CombineMeshRenderer::Combine() {
  SceneObject& root = *scene_object();
  std::vector<MeshRenderer*> parts;
  for (MeshRenderer* renderer : DrawingRenderers<MeshRenderer>(root))
    if (!dynamic_cast<SkinnedMeshRenderer*>(renderer)) parts.push_back(renderer);
  auto* merged = root.AddComponent<MeshRenderer>();
  const std::optional<MergedLook> look = MergeLooks(parts, root);
  if (!look) return;
  if (look->material) merged->set_shared_materials({look->material});

  // The parts are taken into the combiner's own space, so the merged mesh, drawn at the
  // combiner's transform, lands where they were wherever the combiner stands.
  const glm::mat4 to_root = root.transform().world_to_local();
  std::vector<engine::CombineEntry> entries;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    MeshRenderer& part = *parts[i];
    if (part.scene_object() == &root || !part.mesh) continue;
    // The part keeps its own remapped copy: its mesh may be shared with other objects.
    part.mesh = RemappedCopy(*part.mesh, look->rects[i]);
    entries.push_back({part.mesh, to_root * part.transform().local_to_world(), {}});
    part.scene_object()->SetActive(false);
  }
  merged->mesh = engine::CombineMeshes(entries, root.name() + " combined").mesh;
}

}  // namespace avatar
