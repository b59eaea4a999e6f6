/*
 * Builds a MaterialAsset from JSON: the document must be an object, its shader a text, and its
 * properties are converted to the engine's own values, so no JSON type reaches the asset.
 */
#include "engine/bundle/material_asset.h"

#include "engine/bundle/json_reading.h"

namespace engine {

std::shared_ptr<MaterialAsset> MaterialAsset::Decode(std::string name,
                                                     std::span<const std::uint8_t> json) {
  const auto doc = json_reading::Parse(json);
  json_reading::RequireObject(doc, "a material");
  return std::make_shared<MaterialAsset>(std::move(name),
                                         json_reading::RequireString(doc, "shader"),
                                         json_reading::ToPropertyObject(doc, "properties"));
}

}  // namespace engine
