#include "content/template_components.h"

#include "content/app_view.h"
#include "content/builtin_templates.h"
#include "content/tip.h"
#include "engine/animation/template_types.h"
#include "engine/bundle/builtin_resources.h"
#include "engine/log.h"
#include "engine/physics/collider.h"
#include "engine/render/sprite_renderer.h"
#include "engine/skeleton/skeleton_image.h"
#include "engine/skeleton/skeleton_renderer.h"
#include "engine/template_instantiation.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_layout.h"
#include "engine/ui/slider.h"
#include "engine/ui/template_types.h"
#include "engine/ui/text_label.h"

namespace content {
namespace {

using engine::PropertyValue;

// The result points into `properties`, so use it only while that map lives unchanged. Null covers
// both a missing key and a value that is not text.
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

// Sets `out` from an array of exactly N numbers; anything else leaves it as it was.
template <int N, class Vec>
void Numbers(const PropertyValue::Object& properties, const char* key, Vec& out) {
  auto it = properties.find(key);
  const auto* array = it == properties.end() ? nullptr : it->second.Get<PropertyValue::Array>();
  if (!array || array->size() != N) return;
  // Elements are checked one by one: with N = 4, [1, "x", 0, 1] sets out[0], out[2] and out[3] and
  // keeps out[1].
  for (int i = 0; i < N; ++i)
    if (auto* c = (*array)[i].Get<double>()) out[i] = static_cast<float>(*c);
}

// A component of the named child, for the views' references.
template <class T>
T* ChildComponent(engine::SceneObject& object, const PropertyValue::Object& properties,
                  const char* key) {
  // The lookup happens at once, so the child and its component must exist before the component
  // that refers to them is built; otherwise the reference is null.
  const std::string* path = Text(properties, key);
  engine::Transform* child = path ? object.transform().Find(*path) : nullptr;
  return child ? child->scene_object()->GetComponent<T>() : nullptr;
}

// Built on the first call and kept until the process ends, so sprites and templates come from the
// same store.
engine::BuiltinResources& Resources() {
  static engine::BuiltinResources store(engine::BuiltinResources::DefaultRoot());
  return store;
}

// The properties both skeleton components take. The starting animation starts when the data is
// set, so the data comes last.
void ApplySkeletonProperties(engine::SkeletonPlayback& playback, const PropertyValue::Object& p) {
  engine::ReadProperty(p, "startingAnimation", playback.starting_animation);
  engine::ReadProperty(p, "startingLoop", playback.starting_loop);
  engine::ReadProperty(p, "freeze", playback.frozen);
  engine::ReadProperty(p, "timeScale", playback.time_scale);
  // Skeleton data of the built-in resources, by its path ("Effects/sparkle").
  if (const std::string* data = Text(p, "skeletonData")) {
    auto skeleton = Resources().Load<engine::SkeletonData>(*data);
    if (!skeleton)
      engine::Log::Error("skeleton data '" + *data + "' is not among the built-in resources");
    playback.set_data(std::move(skeleton));
  }
}

void RegisterComponentTypes() {
  engine::RegisterAnimationTemplateTypes();
  engine::RegisterControlTemplateTypes();
  auto& factory = engine::ComponentFactory::Get();
  factory.Register("Image", [](engine::SceneObject& object, const PropertyValue::Object& p) {
    auto* image = object.AddComponent<engine::Image>();
    // A sprite of the built-in resources, by its path ("Local/logo").
    if (const std::string* sprite = Text(p, "sprite"))
      image->sprite = Resources().Load<engine::SpriteAsset>(*sprite);
    Numbers<4>(p, "color", image->color);
    if (const std::string* type = Text(p, "type"); type && *type == "sliced")
      image->type = engine::Image::Type::Sliced;
    return image;
  });
  // Its texture is the scripts' to set (a camera's render texture, a downloaded picture).
  factory.Register("RawImage", [](engine::SceneObject& object, const PropertyValue::Object& p) {
    auto* image = object.AddComponent<engine::RawImage>();
    Numbers<4>(p, "color", image->color);
    return image;
  });
  factory.Register("Text", [](engine::SceneObject& object, const PropertyValue::Object& p) {
    auto* label = object.AddComponent<engine::TextLabel>();
    if (auto* text = Text(p, "text")) label->text = *text;
    if (auto size = Number(p, "fontSize")) label->style.font_size = static_cast<float>(*size);
    if (auto spacing = Number(p, "lineSpacing"))
      label->style.line_spacing = static_cast<float>(*spacing);
    if (auto* name = Text(p, "alignment"))
      if (auto alignment = engine::TextAlignmentFromName(*name))
        label->style.alignment = *alignment;
    if (auto* overflow = Text(p, "horizontalOverflow"))
      label->style.horizontal_overflow = *overflow == "overflow"
                                             ? engine::HorizontalOverflow::Overflow
                                             : engine::HorizontalOverflow::Wrap;
    if (auto* overflow = Text(p, "verticalOverflow"))
      label->style.vertical_overflow = *overflow == "overflow" ? engine::VerticalOverflow::Overflow
                                                               : engine::VerticalOverflow::Truncate;
    Numbers<4>(p, "color", label->color);
    return label;
  });
  factory.Register("AppView", [](engine::SceneObject& object, const PropertyValue::Object& p) {
    auto* view = object.AddComponent<AppView>();
    view->slider = ChildComponent<engine::Slider>(object, p, "slider");
    view->text = ChildComponent<engine::TextLabel>(object, p, "text");
    view->tip = ChildComponent<engine::TextLabel>(object, p, "tip");
    return view;
  });
  factory.Register("SpriteRenderer",
                   [](engine::SceneObject& object, const PropertyValue::Object& p) {
                     auto* renderer = object.AddComponent<engine::SpriteRenderer>();
                     if (const std::string* sprite = Text(p, "sprite"))
                       renderer->sprite = Resources().Load<engine::SpriteAsset>(*sprite);
                     Numbers<4>(p, "color", renderer->color);
                     if (auto order = Number(p, "sortingOrder"))
                       renderer->sorting_order = static_cast<int>(*order);
                     return renderer;
                   });
  factory.Register("BoxCollider", [](engine::SceneObject& object, const PropertyValue::Object& p) {
    auto* collider = object.AddComponent<engine::BoxCollider>();
    Numbers<3>(p, "center", collider->center);
    Numbers<3>(p, "size", collider->size);
    return collider;
  });
  factory.Register("Canvas", [](engine::SceneObject& object, const PropertyValue::Object& p) {
    auto* canvas = object.AddComponent<engine::Canvas>();
    if (auto order = Number(p, "sortingOrder")) canvas->sorting_order = static_cast<int>(*order);
    return canvas;
  });
  factory.Register("CanvasScaler", [](engine::SceneObject& object, const PropertyValue::Object& p) {
    auto* scaler = object.AddComponent<engine::CanvasScaler>();
    Numbers<2>(p, "referenceResolution", scaler->reference_resolution);
    if (auto match = Number(p, "match")) scaler->match = static_cast<float>(*match);
    return scaler;
  });
  factory.Register("Tip", [](engine::SceneObject& object, const PropertyValue::Object&) {
    return object.AddComponent<Tip>();
  });
  factory.Register("SkeletonImage",
                   [](engine::SceneObject& object, const PropertyValue::Object& p) {
                     auto* image = object.AddComponent<engine::SkeletonImage>();
                     Numbers<4>(p, "color", image->color);
                     engine::ReadProperty(p, "scale", image->scale);
                     ApplySkeletonProperties(image->playback(), p);
                     return image;
                   });
  factory.Register("SkeletonRenderer",
                   [](engine::SceneObject& object, const PropertyValue::Object& p) {
                     auto* renderer = object.AddComponent<engine::SkeletonRenderer>();
                     Numbers<4>(p, "color", renderer->color);
                     engine::ReadProperty(p, "scale", renderer->scale);
                     engine::ReadProperty(p, "sortingOrder", renderer->sorting_order);
                     engine::ReadProperty(p, "sortingLayer", renderer->sorting_layer);
                     ApplySkeletonProperties(renderer->playback(), p);
                     return renderer;
                   });
  factory.Register("RectTransform",
                   [](engine::SceneObject& object, const PropertyValue::Object& p) {
                     auto* layout = object.AddComponent<engine::RectLayout>();
                     Numbers<2>(p, "anchorMin", layout->anchor_min);
                     Numbers<2>(p, "anchorMax", layout->anchor_max);
                     Numbers<2>(p, "pivot", layout->pivot);
                     Numbers<2>(p, "anchoredPosition", layout->anchored_position);
                     Numbers<2>(p, "sizeDelta", layout->size_offset);
                     return layout;
                   });
}

}  // namespace

void InstallBuiltinTemplates() {
  // Types are registered before the loader is set, so a template requested through it finds its
  // builders in place.
  RegisterComponentTypes();
  SetBuiltinTemplateLoader([](const std::string& path) -> engine::Ref<engine::SceneObject> {
    auto asset = Resources().Load<engine::TemplateAsset>(path);
    // A path that yields no asset gives the caller a null reference.
    if (!asset) return nullptr;
    // The built object stands for the template itself: its copies are the "(Clone)"s.
    engine::SceneObject* object = engine::InstantiateTemplate(*asset, nullptr, false);
    object->set_name(asset->root().name);
    // Only the root's own components are renamed here; child objects, which the property paths
    // refer to by name, are left alone.
    for (auto& component : object->components()) component->set_name(object->name());
    return object;
  });
}

}  // namespace content
