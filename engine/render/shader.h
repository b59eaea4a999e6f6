#pragma once

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/bundle/property_value.h"
#include "engine/object.h"

namespace engine {

// How a pass mixes its colours into the target.
enum class BlendMode { Off, Alpha, Additive };

// One GLSL 330 program of a shader and the fixed state it draws with.
struct ShaderPass {
  std::string vertex_source;
  std::string fragment_source;
  BlendMode blend = BlendMode::Alpha;
  bool depth_test = false;
  bool depth_write = false;
  bool cull_back = false;
};

// A compile or link error of a pass; the text names the shader, the pass and the line.
class ShaderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Render queues: opaque geometry draws front to back below kTransparentQueue, everything from
// there on back to front.
inline constexpr int kOpaqueQueue = 2000;
inline constexpr int kTransparentQueue = 3000;

// A shader found by name: one or more passes drawn in order, the render queue its materials
// start with, and the default values of its properties (as content writes them).
//
// What a pass sees. Vertex inputs: a_position (vec3, location 0), a_uv (vec2, 1), a_color
// (vec4, 2), a_normal (vec3, 3), a_uv1 (vec2, 4), a_tangent (vec4, 5), a_joints (vec4, 6),
// a_weights (vec4, 7). Uniforms set by the renderer: u_view_projection and u_model (mat4).
// Material properties arrive as uniforms of their own names: numbers as float, colours as
// vec4, textures as sampler2D plus a vec4 NAME_ST (tiling in xy, offset in zw).
class Shader : public Object {
 public:
  Shader(std::string name, std::vector<ShaderPass> passes, int render_queue = kTransparentQueue,
         PropertyValue::Object defaults = {})
      : Object(std::move(name)),
        passes_(std::move(passes)),
        render_queue_(render_queue),
        defaults_(std::move(defaults)) {}

  const std::vector<ShaderPass>& passes() const { return passes_; }
  int render_queue() const { return render_queue_; }
  const PropertyValue::Object& defaults() const { return defaults_; }

  // The shader of that name: a built-in one ("Unlit/Texture", "Unlit/Color", "Sprites/Default",
  // "UI/Default"), one added with Add, or a content shader (ShaderAsset) that is loaded;
  // nullptr when there is none.
  static std::shared_ptr<Shader> Find(const std::string& name);
  // Makes a shader findable by its name; a later one of the same name replaces it.
  static void Add(std::shared_ptr<Shader> shader);

 private:
  std::vector<ShaderPass> passes_;
  int render_queue_;
  PropertyValue::Object defaults_;
};

}  // namespace engine
