#include "engine/animation/template_types.h"

#include <cstdint>
#include <exception>
#include <span>
#include <string>

#include "engine/animation/clip_animation.h"
#include "engine/animation/state_machine.h"
#include "engine/bundle/animation_clip_asset.h"
#include "engine/bundle/animator_controller_asset.h"
#include "engine/bundle/json_reading.h"
#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/template_instantiation.h"

namespace engine {
namespace {

using Properties = PropertyValue::Object;

// Decodes content written inline in a template as its asset kind would be.
template <class AssetType>
std::shared_ptr<AssetType> DecodeInline(const PropertyValue& value, const std::string& name) {
  const std::string text = json_reading::FromPropertyValue(value).dump();
  return AssetType::Decode(
      name, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// The inline clips of "clips": each an object of the clip format with its "name" (and, for a
// clip animation, "speed"). A clip that does not decode is left out with an error naming it.
template <class Add>
void AddClips(const Properties& properties, SceneObject& object, const char* component,
              const Add& add) {
  auto it = properties.find("clips");
  const auto* clips = it == properties.end() ? nullptr : it->second.Get<PropertyValue::Array>();
  if (!clips) return;
  for (std::size_t i = 0; i < clips->size(); ++i) {
    const PropertyValue& entry = (*clips)[i];
    const PropertyValue* name_value = entry.Find("name");
    const std::string* name = name_value ? name_value->Get<std::string>() : nullptr;
    const std::string label = name ? "'" + *name + "'" : "number " + std::to_string(i + 1);
    try {
      if (!name) throw std::runtime_error("it has no \"name\"");
      auto clip = DecodeInline<AnimationClipAsset>(entry, *name);
      const PropertyValue* speed = entry.Find("speed");
      add(clip->clip(),
          speed && speed->Get<double>() ? static_cast<float>(*speed->Get<double>()) : 1.0f);
    } catch (const std::exception& e) {
      Log::Error(std::string(component) + " of " + object.name() + ": clip " + label +
                 " cannot be read: " + e.what());
    }
  }
}

const std::string* Text(const Properties& properties, const char* key) {
  auto it = properties.find(key);
  return it == properties.end() ? nullptr : it->second.Get<std::string>();
}

Component* MakeClipAnimation(SceneObject& object, const Properties& properties) {
  auto* animation = object.AddComponent<ClipAnimation>();
  AddClips(properties, object, "ClipAnimation",
           [&](std::shared_ptr<const AnimationClip> clip, float speed) {
             animation->AddClip(std::move(clip))->speed = speed;
           });
  if (const std::string* name = Text(properties, "defaultClip")) animation->default_clip = *name;
  if (auto it = properties.find("playAutomatically"); it != properties.end())
    if (const bool* flag = it->second.Get<bool>()) animation->play_automatically = *flag;
  return animation;
}

Component* MakeStateMachine(SceneObject& object, const Properties& properties) {
  auto* machine = object.AddComponent<AnimationStateMachine>();
  AddClips(
      properties, object, "AnimationStateMachine",
      [&](std::shared_ptr<const AnimationClip> clip, float) { machine->AddClip(std::move(clip)); });
  if (auto it = properties.find("controller"); it != properties.end()) {
    try {
      machine->set_controller(DecodeInline<AnimatorControllerAsset>(it->second, object.name()));
    } catch (const std::exception& e) {
      Log::Error("AnimationStateMachine of " + object.name() +
                 ": the controller cannot be read: " + e.what());
    }
  }
  if (auto it = properties.find("speed"); it != properties.end())
    if (const double* speed = it->second.Get<double>()) machine->speed = static_cast<float>(*speed);
  return machine;
}

}  // namespace

void RegisterAnimationTemplateTypes() {
  ComponentFactory& factory = ComponentFactory::Get();
  factory.Register("ClipAnimation", MakeClipAnimation);
  factory.Register("AnimationStateMachine", MakeStateMachine);
}

}  // namespace engine
