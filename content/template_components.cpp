#include "content/template_components.h"

#include "content/app_view.h"
#include "content/builtin_templates.h"
#include "content/tip.h"
#include "engine/bundle/builtin_resources.h"
#include "engine/template_instantiation.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text_label.h"

namespace content {
namespace {

using engine::PropertyValue;

const std::string* Text(const PropertyValue::Object& properties, const char* key) {
  auto it = properties.find(key);
  return it == properties.end() ? nullptr : it->second.Get<std::string>();
}

std::optional<double> Number(const PropertyValue::Object& properties, const char* key) {
  auto it = properties.find(key);
  if (it == properties.end()) return std::nullopt;
  if (auto* number = it->second.Get<double>()) return *number;
  return std::nullopt;
}

// A component of the named child, for the views' references.
template <class T>
T* ChildComponent(engine::SceneObject& object, const PropertyValue::Object& properties,
                  const char* key) {
  const std::string* path = Text(properties, key);
  engine::Transform* child = path ? object.transform().Find(*path) : nullptr;
  return child ? child->scene_object()->GetComponent<T>() : nullptr;
}

void RegisterComponentTypes() {
  auto& factory = engine::ComponentFactory::Get();
  factory.Register("Image", [](engine::SceneObject& object, const PropertyValue::Object& p) {
    auto* image = object.AddComponent<engine::Image>();
    if (auto it = p.find("color"); it != p.end())
      if (auto* rgba = it->second.Get<PropertyValue::Array>(); rgba && rgba->size() == 4)
        for (int i = 0; i < 4; ++i)
          if (auto* c = (*rgba)[i].Get<double>()) image->color[i] = static_cast<float>(*c);
    return image;
  });
  factory.Register("Text", [](engine::SceneObject& object, const PropertyValue::Object& p) {
    auto* label = object.AddComponent<engine::TextLabel>();
    if (auto* text = Text(p, "text")) label->text = *text;
    return label;
  });
  factory.Register("Slider", [](engine::SceneObject& object, const PropertyValue::Object& p) {
    auto* slider = object.AddComponent<engine::Slider>();
    if (auto value = Number(p, "value")) slider->set_value(static_cast<float>(*value));
    return slider;
  });
  factory.Register("Button", [](engine::SceneObject& object, const PropertyValue::Object&) {
    return object.AddComponent<engine::Button>();
  });
  factory.Register("AppView", [](engine::SceneObject& object, const PropertyValue::Object& p) {
    auto* view = object.AddComponent<AppView>();
    view->slider = ChildComponent<engine::Slider>(object, p, "slider");
    view->text = ChildComponent<engine::TextLabel>(object, p, "text");
    view->tip = ChildComponent<engine::TextLabel>(object, p, "tip");
    return view;
  });
  factory.Register("Tip", [](engine::SceneObject& object, const PropertyValue::Object&) {
    return object.AddComponent<Tip>();
  });
  // Layout has no effect without a renderer; the rectangles are kept by the template only.
  factory.Register("RectTransform",
                   [](engine::SceneObject&, const PropertyValue::Object&) { return nullptr; });
}

}  // namespace

void InstallBuiltinTemplates() {
  RegisterComponentTypes();
  SetBuiltinTemplateLoader([](const std::string& path) -> engine::Ref<engine::SceneObject> {
    static engine::BuiltinResources store(engine::BuiltinResources::DefaultRoot());
    auto asset = store.Load<engine::TemplateAsset>(path);
    if (!asset) return nullptr;
    // The built object stands for the template itself: its copies are the "(Clone)"s.
    engine::SceneObject* object = engine::InstantiateTemplate(*asset, nullptr, false);
    object->set_name(asset->root().name);
    for (auto& component : object->components()) component->set_name(object->name());
    return object;
  });
}

}  // namespace content
