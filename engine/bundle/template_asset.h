#pragma once

#include <cstdint>
#include <glm/vec3.hpp>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/bundle/asset.h"
#include "engine/bundle/property_value.h"

namespace engine {

// One component of a template object: its type name and the properties set on it.
struct TemplateComponent {
  std::string type;
  PropertyValue::Object properties;
};

// One object of a template tree, with the values its scene object starts with.
struct TemplateNode {
  std::string name;
  bool active = true;
  int layer = 0;  // 0 to 31
  std::string tag = "Untagged";
  glm::vec3 position{0};       // local
  glm::vec3 euler_degrees{0};  // local rotation, in Transform's Euler convention
  glm::vec3 scale{1};          // local
  std::vector<TemplateComponent> components;
  std::vector<TemplateNode> children;
};

// A scene-object template: a tree of objects with their components, as parsed from content.
// Instantiating it (creating the scene objects, naming the copy with "(Clone)", adding and
// configuring the components by type name) belongs to the scene side, which builds on root().
class TemplateAsset : public Asset {
 public:
  static constexpr AssetKind kKind = AssetKind::Template;

  TemplateAsset(std::string name, TemplateNode root)
      : Asset(kKind, std::move(name)), root_(std::move(root)) {}
  // Decodes the JSON tree of nodes {"name", "active", "layer", "tag", "transform": {"position",
  // "rotation", "scale"}, "components": [{"type", "properties"}], "children": [...]}; throws
  // std::runtime_error naming the node when the JSON is wrong or nested too deep.
  static std::shared_ptr<TemplateAsset> Decode(std::string name,
                                               std::span<const std::uint8_t> json);

  const TemplateNode& root() const { return root_; }

 private:
  TemplateNode root_;
};

}  // namespace engine
