#include "assets/widget_templates.h"

#include <string>

#include "assets/switch_button.h"
#include "assets/widget_reference.h"
#include "engine/scene_object.h"
#include "engine/template_instantiation.h"
#include "engine/transform.h"
#include "engine/ui/button.h"

namespace assets {
namespace {

using engine::PropertyValue;

// The object at `path` below `object` (children exist before their parent's components).
engine::SceneObject* Below(engine::SceneObject& object, const std::string& path) {
  if (path.empty()) return &object;
  engine::Transform* found = object.transform().Find(path);
  return found ? found->scene_object() : nullptr;
}

engine::Button* ButtonAt(engine::SceneObject& object, const PropertyValue::Object& properties,
                         const char* key) {
  auto it = properties.find(key);
  const std::string* path = it == properties.end() ? nullptr : it->second.Get<std::string>();
  engine::SceneObject* target = path ? Below(object, *path) : nullptr;
  return target ? target->GetComponent<engine::Button>() : nullptr;
}

}  // namespace

void RegisterWidgetTemplateTypes() {
  auto& factory = engine::ComponentFactory::Get();
  factory.Register("WidgetReference", [](engine::SceneObject& object,
                                         const PropertyValue::Object& properties) {
    auto* widgets = object.AddComponent<WidgetReference>();
    auto it = properties.find("widgetComponent");
    const auto* list = it == properties.end() ? nullptr : it->second.Get<PropertyValue::Array>();
    if (list)
      for (const PropertyValue& entry : *list) {
        const std::string* path = entry.Get<std::string>();
        // A slot that names nothing stays empty, as an unset slot of the list does.
        widgets->widgetComponent.emplace_back(path ? Below(object, *path) : nullptr);
      }
    return widgets;
  });
  factory.Register("SwitchButton",
                   [](engine::SceneObject& object, const PropertyValue::Object& properties) {
                     auto* switcher = object.AddComponent<SwitchButton>();
                     switcher->buttonOn = ButtonAt(object, properties, "buttonOn");
                     switcher->buttonOff = ButtonAt(object, properties, "buttonOff");
                     return switcher;
                   });
}

}  // namespace assets
