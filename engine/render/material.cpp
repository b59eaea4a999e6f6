/*
 * Holds a material's named values, each a number, a colour or a texture slot, and fills them from
 * shader defaults and asset properties through the same ApplyProperties. The order matters:
 * setting the shader writes its defaults, and FromAsset then lays the asset's values over them.
 * Reading a name that is absent or of another type gives zero or null, while writing replaces
 * whatever was there.
 */
#include "engine/render/material.h"

#include "engine/bundle/material_asset.h"
#include "engine/log.h"

namespace engine {
namespace {

// Has to be found by Shader::Find, because set_shader uses the result without a check.
const char* kFallbackShader = "Unlit/Color";

}  // namespace

Material::Material(std::shared_ptr<Shader> shader, std::string name) : Object(std::move(name)) {
  set_shader(std::move(shader));
}

// Overwrites the render queue and each value the new shader has a default for, so set your own
// values afterwards. Values under other names stay.
void Material::set_shader(std::shared_ptr<Shader> shader) {
  shader_ = shader ? std::move(shader) : Shader::Find(kFallbackShader);
  render_queue = shader_->render_queue();
  // There is no lookup here, so a default texture other than "white" is logged and becomes
  // magenta.
  ApplyProperties(shader_->defaults(), nullptr, "shader '" + shader_->name() + "'");
}

std::shared_ptr<Material> Material::FromAsset(const MaterialAsset& asset,
                                              const TextureLookup& textures) {
  auto shader = Shader::Find(asset.shader());
  // A null shader is passed on, and set_shader picks the fallback.
  if (!shader)
    Log::Error("material '" + asset.name() + "': no shader named '" + asset.shader() +
               "'; it draws with " + kFallbackShader);
  auto material = std::make_shared<Material>(std::move(shader), asset.name());
  material->ApplyProperties(asset.properties(), textures, "material '" + asset.name() + "'");
  return material;
}

std::shared_ptr<Material> Material::Instance() const {
  return std::shared_ptr<Material>(new Material(*this));
}

void Material::ApplyProperties(const PropertyValue::Object& properties,
                               const TextureLookup& textures, const std::string& context) {
  for (const auto& [name, value] : properties) {
    if (const double* number = value.Get<double>()) {
      SetFloat(name, static_cast<float>(*number));
    } else if (const auto* array = value.Get<PropertyValue::Array>();
               array && (array->size() == 3 || array->size() == 4)) {
      // Starting from 1 makes three numbers an opaque colour: [0.2, 0.4, 0.6] gets alpha 1. An
      // element that is not a number also stays 1.
      glm::vec4 color(1.0f);
      for (size_t i = 0; i < array->size(); ++i)
        if (const double* c = (*array)[i].Get<double>()) color[i] = static_cast<float>(*c);
      SetColor(name, color);
    } else if (const std::string* texture_name = value.Get<std::string>()) {
      std::shared_ptr<TextureAsset> texture;
      // Checked before the lookup, so an asset with this name is not reached.
      if (*texture_name == "white") {
        texture = WhiteTexture();
      } else if (textures) {
        texture = textures(*texture_name);
      }
      if (!texture) {
        Log::Error(context + ": texture '" + *texture_name + "' of property '" + name +
                   "' is missing; it draws magenta");
        texture = TextureAsset::Missing();
      }
      SetTexture(name, std::move(texture));
    }
  }
}

TextureSlot& Material::Slot(const std::string& name) {
  auto it = values_.find(name);
  // Setting only an offset or tiling on a new name therefore creates a slot with the white
  // texture, and a number or colour of that name is replaced.
  if (it == values_.end() || !std::holds_alternative<TextureSlot>(it->second))
    it = values_.insert_or_assign(name, TextureSlot{WhiteTexture()}).first;
  return std::get<TextureSlot>(it->second);
}

void Material::SetTexture(const std::string& name, std::shared_ptr<TextureAsset> texture) {
  Slot(name).texture = texture ? std::move(texture) : WhiteTexture();
}

void Material::SetTextureOffset(const std::string& name, glm::vec2 offset) {
  Slot(name).offset = offset;
}

void Material::SetTextureScale(const std::string& name, glm::vec2 tiling) {
  Slot(name).tiling = tiling;
}

float Material::GetFloat(std::string_view name) const {
  auto it = values_.find(name);
  const float* value = it == values_.end() ? nullptr : std::get_if<float>(&it->second);
  return value ? *value : 0.0f;
}

glm::vec4 Material::GetColor(std::string_view name) const {
  auto it = values_.find(name);
  const glm::vec4* value = it == values_.end() ? nullptr : std::get_if<glm::vec4>(&it->second);
  return value ? *value : glm::vec4(0.0f);
}

// The pointer leads into the material's values, so do not keep it across a change to them.
const TextureSlot* Material::GetTexture(std::string_view name) const {
  auto it = values_.find(name);
  return it == values_.end() ? nullptr : std::get_if<TextureSlot>(&it->second);
}

const std::shared_ptr<Material>& Material::DefaultSprite() {
  // One object shared by all callers: a change to it shows wherever it is used.
  static const auto material =
      std::make_shared<Material>(Shader::Find("Sprites/Default"), "Sprites-Default");
  return material;
}

const std::shared_ptr<Material>& Material::DefaultUi() {
  static const auto material = std::make_shared<Material>(Shader::Find("UI/Default"), "UI-Default");
  return material;
}

const std::shared_ptr<TextureAsset>& Material::WhiteTexture() {
  // A single white texel leaves a colour multiplied by it unchanged.
  static const auto texture =
      std::make_shared<TextureAsset>("white", 1, 1, std::vector<std::uint8_t>{255, 255, 255, 255});
  return texture;
}

}  // namespace engine
