#pragma once

#include <functional>
#include <map>
#include <string>

#include "engine/bundle/property_value.h"
#include "engine/bundle/template_asset.h"

namespace engine {

class Component;
class SceneObject;
class Transform;

// Makes the components named in templates. Each component type registers a creator under its
// type name; the creator adds the component to the object and applies the properties.
class ComponentFactory {
 public:
  using Creator =
      std::function<Component*(SceneObject& object, const PropertyValue::Object& properties)>;

  static ComponentFactory& Get();
  void Register(const std::string& type, Creator creator);
  bool Has(const std::string& type) const;
  // Adds the component; nullptr (with a warning naming the type) for a type nobody registered.
  Component* Create(const std::string& type, SceneObject& object,
                    const PropertyValue::Object& properties) const;

 private:
  std::map<std::string, Creator> creators_;
};

// Builds the scene objects of a template under `parent` (a root when null). The copy's root is
// named after the template's root with the suffix "(Clone)". Components are added while the
// tree is inactive, children before their parent's components, so no hook runs before the whole
// copy exists. Without `activate` the root is left inactive, for a caller that copies it later.
SceneObject* InstantiateTemplate(const TemplateAsset& asset, Transform* parent = nullptr,
                                 bool activate = true);

}  // namespace engine
