#pragma once

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "engine/bundle/sprite_asset.h"
#include "engine/bundle/texture_asset.h"
#include "engine/object.h"
#include "engine/render/shader.h"

namespace engine {

class MaterialAsset;

// A texture property: the texture and the window of it that the shader samples (texture
// coordinates are multiplied by the tiling, then the offset is added).
struct TextureSlot {
  std::shared_ptr<TextureAsset> texture;
  glm::vec2 tiling{1.0f};
  glm::vec2 offset{0.0f};
};

// A shader and the values of its properties. Renderers share a material (changing it changes
// every renderer that uses it) until they ask for their own instance, a copy.
class Material : public Object {
 public:
  using Value = std::variant<float, glm::vec4, TextureSlot>;

  // The shader's defaults as the starting values; a null shader draws as "Unlit/Color".
  explicit Material(std::shared_ptr<Shader> shader, std::string name = {});
  // A material from content: the shader by name and the properties (numbers, colours as arrays
  // of 3 or 4 numbers, texture names found with `textures`; a missing texture is the magenta
  // stand-in, logged as an error naming the material). An unknown shader is logged and drawn
  // as "Unlit/Color".
  static std::shared_ptr<Material> FromAsset(const MaterialAsset& asset,
                                             const TextureLookup& textures);
  // A copy with a fresh identity: a renderer's own instance.
  std::shared_ptr<Material> Instance() const;

  const std::shared_ptr<Shader>& shader() const { return shader_; }
  void set_shader(std::shared_ptr<Shader> shader);
  int render_queue = kTransparentQueue;

  void SetFloat(const std::string& name, float value) { values_[name] = value; }
  void SetColor(const std::string& name, const glm::vec4& value) { values_[name] = value; }
  void SetTexture(const std::string& name, std::shared_ptr<TextureAsset> texture);
  void SetTextureOffset(const std::string& name, glm::vec2 offset);
  void SetTextureScale(const std::string& name, glm::vec2 tiling);
  float GetFloat(std::string_view name) const;
  glm::vec4 GetColor(std::string_view name) const;
  // The texture slot of that name, or nullptr.
  const TextureSlot* GetTexture(std::string_view name) const;
  bool HasProperty(std::string_view name) const { return values_.contains(name); }
  const std::map<std::string, Value, std::less<>>& values() const { return values_; }

  // "_MainTex" and "_Color", the properties the built-in shaders draw with.
  static constexpr const char* kMainTexture = "_MainTex";
  static constexpr const char* kColor = "_Color";

  // The shared materials renderers start with.
  static const std::shared_ptr<Material>& DefaultSprite();
  static const std::shared_ptr<Material>& DefaultUi();
  // A 1x1 white texture: what an empty texture property samples.
  static const std::shared_ptr<TextureAsset>& WhiteTexture();

 private:
  Material(const Material& other) = default;
  void ApplyProperties(const PropertyValue::Object& properties, const TextureLookup& textures,
                       const std::string& context);
  TextureSlot& Slot(const std::string& name);

  std::shared_ptr<Shader> shader_;
  std::map<std::string, Value, std::less<>> values_;
};

}  // namespace engine
