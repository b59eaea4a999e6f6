#pragma once

#include <glm/mat4x4.hpp>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/object.h"
#include "engine/render/draw_list.h"

namespace engine {

class Material;
class Shader;
class RenderTexture;
class TextureAsset;
struct ShaderPass;

// The GL objects behind the renderer, made on first use in the current context: one program per
// shader pass, one texture per texture asset (uploaded again when the asset's version changes)
// and the buffers quads are streamed through. A pass that does not compile and a texture that
// cannot be uploaded are logged once, naming the asset, and stand in as magenta.
class GlDevice {
 public:
  GlDevice();
  ~GlDevice();
  GlDevice(const GlDevice&) = delete;
  GlDevice& operator=(const GlDevice&) = delete;

  // Draws the list's items in their present order; consecutive quad items with the same
  // material, texture and model matrix go out as one draw call.
  void Draw(const DrawList& list, const glm::mat4& view_projection) {
    DrawPass(list, view_projection, -1);
  }
  // The same with only pass `pass` of each material (-1: every pass, in order).
  void DrawPass(const DrawList& list, const glm::mat4& view_projection, int pass);

  // The GL texture for an asset (uploaded or refreshed as needed; a render texture gets its
  // storage once).
  unsigned TextureFor(const TextureAsset& texture);
  // Binds a render texture's framebuffer (made on first use, with a depth buffer).
  void BindRenderTexture(const RenderTexture& texture);

  // Draw calls issued since the last ResetStats.
  int draw_calls() const { return draw_calls_; }
  void ResetStats() { draw_calls_ = 0; }
  int max_texture_size() const { return max_texture_size_; }

  // GL objects that other parts of the renderer keep in this context (mesh buffers, say): one of
  // each type, made on first use and destroyed with the device while its context is current.
  template <class T>
  T& Resources() {
    std::shared_ptr<void>& slot = resources_[std::type_index(typeid(T))];
    if (!slot) slot = std::make_shared<T>();
    return *static_cast<T*>(slot.get());
  }

 private:
  struct Program {
    unsigned id = 0;
    std::unordered_map<std::string, int> locations;
    int Uniform(const std::string& name);
  };
  struct GpuTexture {
    std::weak_ptr<const Object> owner;
    unsigned id = 0;
    int version = -1;
    unsigned framebuffer = 0;
    unsigned depth = 0;
  };

  Program& ProgramFor(const Shader& shader, size_t pass_index);
  Program& ErrorProgram();
  void BindPass(Program& program, const ShaderPass& pass, const Material& material,
                const TextureAsset* main_texture, const glm::mat4& view_projection,
                const glm::mat4& model);
  void Upload(GpuTexture& gpu, const TextureAsset& texture);
  void CollectReleasedTextures();
  void Release(const GpuTexture& gpu);

  std::map<std::pair<const Shader*, size_t>, std::unique_ptr<Program>> programs_;
  std::unique_ptr<Program> error_program_;
  std::unordered_map<const TextureAsset*, GpuTexture> textures_;
  unsigned vertex_array_ = 0;
  unsigned vertex_buffer_ = 0;
  unsigned index_buffer_ = 0;
  size_t index_capacity_quads_ = 0;
  std::vector<Quad> ordered_quads_;
  std::vector<std::uint32_t> ordered_first_;
  std::map<std::type_index, std::shared_ptr<void>> resources_;
  int max_texture_size_ = 0;
  int draw_calls_ = 0;
};

}  // namespace engine
