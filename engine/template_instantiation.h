#pragma once

#include <functional>
#include <map>
#include <string>
#include <type_traits>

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

// Sets `out` from the component property `key` when it has the kind of `out` (a number for an
// arithmetic member, a boolean, a text); a missing property or one of another kind leaves `out`.
template <class T>
void ReadProperty(const PropertyValue::Object& properties, const char* key, T& out) {
  auto it = properties.find(key);
  if (it == properties.end()) return;
  if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::string>) {
    if (auto* value = it->second.Get<T>()) out = *value;
  } else if (auto* number = it->second.Get<double>()) {
    out = static_cast<T>(*number);
  }
}

// Builds the scene objects of a template under `parent` (a root when null). The copy's root is
// named after the template's root with the suffix "(Clone)". Components are added while the
// tree is inactive, children before their parent's components, so no hook runs before the whole
// copy exists. Without `activate` the root is left inactive, for a caller that copies it later.
SceneObject* InstantiateTemplate(const TemplateAsset& asset, Transform* parent = nullptr,
                                 bool activate = true);

}  // namespace engine
