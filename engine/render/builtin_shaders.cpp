#include <map>

#include "engine/bundle/shader_asset.h"
#include "engine/render/shader.h"

namespace engine {
namespace {

// _MainTex_ST tiles the texture with xy and shifts it with zw: (2, 2, 0.5, 0) maps u from 0..1 to
// 0.5..2.5.
constexpr const char* kQuadVertex = R"(#version 330 core
in vec3 a_position;
in vec2 a_uv;
in vec4 a_color;
uniform mat4 u_view_projection;
uniform mat4 u_model;
uniform vec4 _MainTex_ST;
out vec2 v_uv;
out vec4 v_color;
void main() {
  v_uv = a_uv * _MainTex_ST.xy + _MainTex_ST.zw;
  v_color = a_color;
  gl_Position = u_view_projection * u_model * vec4(a_position, 1.0);
}
)";

constexpr const char* kTextureFragment = R"(#version 330 core
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D _MainTex;
uniform vec4 _Color;
out vec4 frag_color;
void main() {
  frag_color = texture(_MainTex, v_uv) * v_color * _Color;
}
)";

constexpr const char* kColorFragment = R"(#version 330 core
in vec2 v_uv;
in vec4 v_color;
uniform vec4 _Color;
out vec4 frag_color;
void main() {
  frag_color = v_color * _Color;
}
)";

// White for _Color leaves the product in the fragment stage unchanged until a material sets its
// own.
PropertyValue::Object TextureDefaults() {
  return {{"_MainTex", PropertyValue(std::string("white"))},
          {"_Color", PropertyValue(PropertyValue::Array{1.0, 1.0, 1.0, 1.0})}};
}

std::map<std::string, std::shared_ptr<Shader>>& Shaders() {
  static std::map<std::string, std::shared_ptr<Shader>> shaders = [] {
    std::map<std::string, std::shared_ptr<Shader>> builtin;
    auto add = [&](const char* name, const char* fragment, BlendMode blend, int queue) {
      ShaderPass pass{kQuadVertex, fragment, blend};
      // Shaders queued before the transparent ones test and write depth; the rest keep the
      // defaults of ShaderPass. This follows the queue, not the blend mode, so "Hidden/BlitCopy"
      // is opaque yet does not get depth turned on.
      if (queue < kTransparentQueue) pass.depth_test = pass.depth_write = true;
      builtin[name] =
          std::make_shared<Shader>(name, std::vector<ShaderPass>{pass}, queue, TextureDefaults());
    };
    add("Unlit/Texture", kTextureFragment, BlendMode::Off, kOpaqueQueue);
    add("Unlit/Color", kColorFragment, BlendMode::Off, kOpaqueQueue);
    add("Unlit/Transparent", kTextureFragment, BlendMode::Alpha, kTransparentQueue);
    add("Sprites/Default", kTextureFragment, BlendMode::Alpha, kTransparentQueue);
    add("UI/Default", kTextureFragment, BlendMode::Alpha, kTransparentQueue);
    add("Hidden/BlitCopy", kTextureFragment, BlendMode::Off, kTransparentQueue);
    return builtin;
  }();
  return shaders;
}

// The shader of a loaded content shader, made once per asset.
std::shared_ptr<Shader> FromContent(const ShaderAsset& asset) {
  static std::map<const ShaderAsset*,
                  std::pair<std::weak_ptr<const Object>, std::shared_ptr<Shader>>>
      made;
  auto& [owner, shader] = made[&asset];
  if (shader && !owner.expired()) return shader;
  std::vector<ShaderPass> passes;
  for (const auto& p : asset.passes()) {
    const BlendMode blend = p.blend == "off"        ? BlendMode::Off
                            : p.blend == "additive" ? BlendMode::Additive
                                                    : BlendMode::Alpha;
    passes.push_back(
        {p.vertex_source, p.fragment_source, blend, p.depth_test, p.depth_write, p.cull_back});
  }
  owner = asset.weak_from_this();
  shader = std::make_shared<Shader>(asset.shader_name(), std::move(passes), asset.queue(),
                                    asset.properties());
  return shader;
}

}  // namespace

// A registered name hides a content shader of the same name. Returns null when neither has it.
std::shared_ptr<Shader> Shader::Find(const std::string& name) {
  auto it = Shaders().find(name);
  if (it != Shaders().end()) return it->second;
  auto content = ShaderAsset::Loaded(name);
  return content ? FromContent(*content) : nullptr;
}

void Shader::Add(std::shared_ptr<Shader> shader) {
  // Replaces a shader already registered under that name; holders of the old one keep it. The
  // std::move is only a cast, so the name is read before the pointer is emptied.
  Shaders()[shader->name()] = std::move(shader);
}

}  // namespace engine
