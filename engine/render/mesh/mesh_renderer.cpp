#include "engine/render/mesh/mesh_renderer.h"

#include <epoxy/gl.h>

#include <glm/gtc/type_ptr.hpp>

#include "engine/log.h"
#include "engine/render/draw_list.h"
#include "engine/render/gl_device.h"
#include "engine/render/mesh/mesh.h"
#include "engine/render/mesh/mesh_buffers.h"
#include "engine/scene_object.h"
#include "engine/transform.h"

namespace engine {
namespace {

// BONES is a placeholder, not GLSL: SkinnedUnlitShader() puts the array size there before the
// source is used. The joints arrive as floats, hence the int() around each index.
constexpr const char* kSkinnedVertex = R"(#version 330 core
in vec3 a_position;
in vec2 a_uv;
in vec4 a_color;
in vec4 a_joints;
in vec4 a_weights;
uniform mat4 u_view_projection;
uniform mat4 u_model;
uniform mat4 u_bones[BONES];
uniform vec4 _MainTex_ST;
out vec2 v_uv;
out vec4 v_color;
void main() {
  mat4 skin = a_weights.x * u_bones[int(a_joints.x)] + a_weights.y * u_bones[int(a_joints.y)] +
              a_weights.z * u_bones[int(a_joints.z)] + a_weights.w * u_bones[int(a_joints.w)];
  v_uv = a_uv * _MainTex_ST.xy + _MainTex_ST.zw;
  v_color = a_color;
  gl_Position = u_view_projection * u_model * skin * vec4(a_position, 1.0);
}
)";

}  // namespace

const std::shared_ptr<Material>& MeshRenderer::DefaultMaterial() {
  static const auto material =
      std::make_shared<Material>(Shader::Find("Unlit/Texture"), "Default-Mesh");
  return material;
}

// Dropping null entries moves later materials down: {A, null, B} draws submesh 1 with B. The new
// list counts as shared again, so the next call of materials() copies it.
void MeshRenderer::set_shared_materials(std::vector<std::shared_ptr<Material>> materials) {
  materials_ = std::move(materials);
  std::erase(materials_, nullptr);
  own_materials_ = false;
}

void MeshRenderer::set_materials(std::vector<std::shared_ptr<Material>> materials) {
  set_shared_materials(std::move(materials));
  own_materials_ = true;
}

// The copies replace the shared pointers in the one list, so shared_materials() returns them too
// from then on. A material listed twice becomes two separate copies.
const std::vector<std::shared_ptr<Material>>& MeshRenderer::materials() {
  if (!own_materials_) {
    for (auto& material : materials_) material = material->Instance();
    own_materials_ = true;
  }
  return materials_;
}

void MeshRenderer::Collect(DrawList& list, const ViewInfo& view) {
  AddDraws(list, view, nullptr);
}

void MeshRenderer::AddDraws(DrawList& list, const ViewInfo& view,
                            std::function<void(const BoundPass&)> prepare) {
  if (!mesh || mesh->empty()) return;
  // A mesh without submeshes still gets one draw, with number 0, for which DrawSubmesh takes all
  // the indices.
  const std::size_t submeshes = std::max<std::size_t>(mesh->submeshes.size(), 1);
  const glm::mat4 model = transform().local_to_world();
  const float depth = view.Depth(transform().position());
  for (std::size_t i = 0; i < submeshes; ++i) {
    // With three submeshes and two materials the picks are 0, 1, 1.
    const Material& material =
        materials_.empty() ? *DefaultMaterial() : *materials_[std::min(i, materials_.size() - 1)];
    DrawOrder order{material.render_queue, 0, 0, depth};
    // The callback holds its own reference, so the mesh outlives the renderer, or a change of its
    // mesh, until the draw has run.
    std::shared_ptr<const Mesh> drawn = mesh;
    list.AddMesh(order, material, {model, [drawn, i, prepare](const BoundPass& pass) {
                                     if (prepare) prepare(pass);
                                     pass.device->Resources<MeshBuffers>().DrawSubmesh(drawn, i);
                                   }});
  }
}

std::shared_ptr<Shader> SkinnedMeshRenderer::SkinnedUnlitShader() {
  static const std::shared_ptr<Shader> shader = [] {
    const auto unlit = Shader::Find("Unlit/Texture");
    ShaderPass pass = unlit->passes().front();  // the same fragment stage and state
    pass.vertex_source = kSkinnedVertex;
    // The search is case-sensitive, so it skips "u_bones" and hits the array size. That size and
    // the limit checked in Collect() must stay the same constant, or the upload could exceed the
    // array.
    pass.vertex_source.replace(pass.vertex_source.find("BONES"), 5, std::to_string(kMaxSkinBones));
    auto skinned = std::make_shared<Shader>("Skinned/Unlit", std::vector<ShaderPass>{pass},
                                            unlit->render_queue(), unlit->defaults());
    Shader::Add(skinned);
    return skinned;
  }();
  return shader;
}

const std::shared_ptr<Material>& SkinnedMeshRenderer::DefaultMaterial() {
  static const auto material = std::make_shared<Material>(SkinnedUnlitShader(), "Default-Skinned");
  return material;
}

SkinnedMeshRenderer::SkinnedMeshRenderer() {
  // The base class starts with a material whose shader ignores bones, so it is replaced here.
  set_shared_materials({DefaultMaterial()});
}

std::vector<glm::mat4> SkinnedMeshRenderer::BoneMatrices() const {
  const glm::mat4 to_local = transform().world_to_local();
  std::vector<glm::mat4> matrices(bones.size(), glm::mat4(1.0f));
  // Read from the right: the bind pose takes a vertex into the bone's space, the bone takes it to
  // the world, and to_local brings it back to this object, because the shader applies u_model
  // afterwards. With the object at x = 5, a bone at x = 7 and a bind pose of -2, the shifts are -2
  // + 7 - 5 = 0, so the vertex stays put.
  for (std::size_t i = 0; i < bones.size(); ++i)
    if (Transform* bone = bones[i].get())
      matrices[i] = to_local * bone->local_to_world() *
                    (i < bind_poses.size() ? bind_poses[i] : glm::mat4(1.0f));
  return matrices;
}

void SkinnedMeshRenderer::Collect(DrawList& list, const ViewInfo& view) {
  std::vector<glm::mat4> matrices = BoneMatrices();
  if (matrices.size() > static_cast<std::size_t>(kMaxSkinBones)) {
    if (!over_limit_logged_)
      Log::Error(scene_object()->name() + ": " + std::to_string(matrices.size()) +
                 " bones are more than the " + std::to_string(kMaxSkinBones) +
                 " a skinned mesh may have; it is drawn in its bind pose");
    over_limit_logged_ = true;
    matrices.assign(1, glm::mat4(1.0f));
  }
  // The upload reads matrices.front(), so there must be one. Vertices without joints use bone 0 at
  // full weight and so stay where the mesh has them.
  if (matrices.empty()) matrices.assign(1, glm::mat4(1.0f));
  // The matrices move into the callback, which fixes the pose at collection: bones moved later do
  // not affect this draw. A pass whose shader has no u_bones skips the upload.
  AddDraws(list, view, [matrices = std::move(matrices)](const BoundPass& pass) {
    const int location = pass.uniform("u_bones[0]");
    if (location >= 0)
      glUniformMatrix4fv(location, static_cast<GLsizei>(matrices.size()), GL_FALSE,
                         glm::value_ptr(matrices.front()));
  });
}

}  // namespace engine
