/*
 * Builds a template's tree of objects from JSON by recursion, parents before children. Each level
 * passes its path and depth down: the path locates errors and the depth bounds the nesting. The
 * first error abandons the whole tree, so Decode yields either a complete template or an
 * exception.
 */
#include "engine/bundle/template_asset.h"

#include <stdexcept>

#include "engine/bundle/bundle_format.h"
#include "engine/bundle/json_reading.h"

namespace engine {
namespace {

using json_reading::Json;

// `path` names the node in errors ("Load/Slider/Fill").
TemplateNode ReadNode(const Json& json, const std::string& parent_path, int depth) {
  // Checked before anything is read, so hostile or accidental nesting ends in an error rather than
  // exhausting the stack. The root has depth 0.
  if (depth > kMaxJsonDepth)
    throw std::runtime_error("objects are nested deeper than " + std::to_string(kMaxJsonDepth));
  json_reading::RequireObject(
      json, parent_path.empty() ? "the template" : "each child of " + parent_path);
  TemplateNode node;
  node.name = json_reading::RequireString(json, "name");
  // The root's path is its own name; below "Load", a child "Slider" gets "Load/Slider".
  const std::string path = parent_path.empty() ? node.name : parent_path + "/" + node.name;
  // Carries the child array out of the try block, so the children are read outside it.
  const Json* children = nullptr;
  try {
    node.active = json_reading::OptionalBool(json, "active", true);
    node.layer = json_reading::OptionalInt(json, "layer", 0);
    if (node.layer < 0 || node.layer > 31) throw std::runtime_error("'layer' must be 0 to 31");
    // The node's initial values serve as the fallbacks here and in the transform, so an absent key
    // keeps the default of TemplateNode.
    node.tag = json_reading::OptionalString(json, "tag", node.tag);
    if (auto it = json.find("transform"); it != json.end()) {
      const Json& transform = json_reading::RequireObject(*it, "'transform'");
      node.position = json_reading::OptionalVec3(transform, "position", node.position);
      node.euler_degrees = json_reading::OptionalVec3(transform, "rotation", node.euler_degrees);
      node.scale = json_reading::OptionalVec3(transform, "scale", node.scale);
    }
    for (const Json& entry : json_reading::OptionalArray(json, "components")) {
      json_reading::RequireObject(entry, "each entry of 'components'");
      // Properties sit one level below this object, so their conversion starts from depth + 1
      // rather than from zero.
      node.components.push_back({json_reading::RequireString(entry, "type"),
                                 json_reading::ToPropertyObject(entry, "properties", depth + 1)});
    }
    children = &json_reading::OptionalArray(json, "children");
  } catch (const std::runtime_error& e) {
    throw std::runtime_error("object " + path + ": " + e.what());
  }
  // Recursing inside the try block would let every ancestor prefix a child's error again. Out
  // here, a bad layer in Slider reads "object Load/Slider: 'layer' must be 0 to 31", with one
  // path.
  for (const Json& child : *children) node.children.push_back(ReadNode(child, path, depth + 1));
  return node;
}

}  // namespace

// The empty parent path marks the root. The asset's name comes from the caller and is independent
// of the root object's "name".
std::shared_ptr<TemplateAsset> TemplateAsset::Decode(std::string name,
                                                     std::span<const std::uint8_t> json) {
  return std::make_shared<TemplateAsset>(std::move(name),
                                         ReadNode(json_reading::Parse(json), "", 0));
}

}  // namespace engine
