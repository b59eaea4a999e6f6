/*
 * Turns a template tree into live scene objects, using creators registered by component type name.
 * Build recurses through the nodes with each new object switched off, so adding components runs no
 * hooks. InstantiateTemplate then renames the root and, if asked, switches it on, which releases
 * the hooks for the active part of the finished tree.
 */
#include "engine/template_instantiation.h"

#include "engine/log.h"
#include "engine/scene_object.h"

namespace engine {

ComponentFactory& ComponentFactory::Get() {
  static ComponentFactory factory;
  return factory;
}

void ComponentFactory::Register(const std::string& type, Creator creator) {
  // Registering a type again replaces its earlier creator.
  creators_[type] = std::move(creator);
}

bool ComponentFactory::Has(const std::string& type) const {
  return creators_.count(type) > 0;
}

Component* ComponentFactory::Create(const std::string& type, SceneObject& object,
                                    const PropertyValue::Object& properties) const {
  auto it = creators_.find(type);
  if (it == creators_.end()) {
    Log::Warning("template component type \"" + type + "\" is unknown; " + object.name() +
                 " is built without it");
    return nullptr;
  }
  return it->second(object, properties);
}

namespace {

SceneObject* Build(const TemplateNode& node, Transform* parent) {
  SceneObject* object = SceneObject::Create(node.name, parent);
  // Comes before any component is added, because Attach runs hooks at once on an active object.
  object->SetActive(false);
  object->layer = node.layer;
  object->tag = node.tag;
  Transform& t = object->transform();
  t.set_local_position(node.position);
  t.set_local_euler_angles(node.euler_degrees);
  t.set_local_scale(node.scale);
  for (const TemplateNode& child : node.children) {
    SceneObject* built = Build(child, &t);
    // Restoring the child's flag runs nothing yet, since its parent `object` is still inactive.
    built->SetActive(child.active);
  }
  // Components come after the children, so a component can refer to its object's children.
  for (const TemplateComponent& component : node.components)
    ComponentFactory::Get().Create(component.type, *object, component.properties);
  return object;
}

}  // namespace

SceneObject* InstantiateTemplate(const TemplateAsset& asset, Transform* parent, bool activate) {
  SceneObject* root = Build(asset.root(), parent);
  root->set_name(asset.root().name + "(Clone)");
  // Attach gave the components the name without the suffix, so they are renamed along with the
  // root.
  for (auto& component : root->components()) component->set_name(root->name());
  if (activate) root->SetActive(asset.root().active);
  return root;
}

}  // namespace engine
