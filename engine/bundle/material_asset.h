#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "engine/bundle/asset.h"
#include "engine/bundle/property_value.h"

namespace engine {

// A material as content describes it: the shader found by name, and its properties (numbers,
// colours as arrays, texture names as texts).
class MaterialAsset : public Asset {
 public:
  static constexpr AssetKind kKind = AssetKind::Material;

  MaterialAsset(std::string name, std::string shader, PropertyValue::Object properties)
      : Asset(kKind, std::move(name)),
        shader_(std::move(shader)),
        properties_(std::move(properties)) {}
  // Decodes {"shader", "properties": {...}}; throws std::runtime_error when the JSON is wrong.
  static std::shared_ptr<MaterialAsset> Decode(std::string name,
                                               std::span<const std::uint8_t> json);

  const std::string& shader() const { return shader_; }
  const PropertyValue::Object& properties() const { return properties_; }

 private:
  std::string shader_;
  PropertyValue::Object properties_;
};

}  // namespace engine
