#pragma once

#include <functional>
#include <glm/mat4x4.hpp>
#include <memory>
#include <vector>

#include "engine/object.h"
#include "engine/render/draw_list.h"
#include "engine/render/drawable.h"
#include "engine/render/material.h"

namespace engine {

class Mesh;
class Transform;

// Draws a mesh at its object's transform, each submesh with the material of the same index
// (the last material serves the submeshes beyond the list). Materials are shared until the
// renderer asks for its own instances.
class MeshRenderer : public Copyable<MeshRenderer, Drawable> {
 public:
  std::shared_ptr<Mesh> mesh;

  const std::vector<std::shared_ptr<Material>>& shared_materials() const { return materials_; }
  void set_shared_materials(std::vector<std::shared_ptr<Material>> materials);
  // The renderer's own instances, copied from the shared ones on first use.
  const std::vector<std::shared_ptr<Material>>& materials();
  // Makes `materials` the renderer's own instances as they are (no copies are made).
  void set_materials(std::vector<std::shared_ptr<Material>> materials);

  void Collect(DrawList& list, const ViewInfo& view) override;

  // The material meshes start with: "Unlit/Texture", white.
  static const std::shared_ptr<Material>& DefaultMaterial();

 protected:
  // Adds one draw per submesh; `prepare` runs with each draw's pass bound, before the triangles.
  void AddDraws(DrawList& list, const ViewInfo& view,
                std::function<void(const BoundPass&)> prepare);

 private:
  std::vector<std::shared_ptr<Material>> materials_{DefaultMaterial()};
  bool own_materials_ = false;
};

// A mesh deformed by bones on the GPU: each vertex follows up to four bones by its weights.
// Bone i moves the vertices weighted to it from where the bind pose put them to where the bone
// is now: bone_world * bind_poses[i], taken relative to this object. At most
// kMaxSkinBones bones; a mesh with more draws in its bind pose, logged once.
class SkinnedMeshRenderer : public Copyable<SkinnedMeshRenderer, MeshRenderer> {
 public:
  SkinnedMeshRenderer();

  std::vector<Ref<Transform>> bones;
  std::vector<glm::mat4> bind_poses;  // inverse bind matrices, one per bone

  // The matrices the shader receives this frame, one per bone (identity for a bone that is gone).
  std::vector<glm::mat4> BoneMatrices() const;

  void Collect(DrawList& list, const ViewInfo& view) override;

  // The material skinned meshes start with: "Skinned/Unlit", white.
  static const std::shared_ptr<Material>& DefaultMaterial();
  // The built-in skinning shader "Skinned/Unlit" (texture times vertex colour times _Color).
  static std::shared_ptr<Shader> SkinnedUnlitShader();

 private:
  bool over_limit_logged_ = false;
};

}  // namespace engine
