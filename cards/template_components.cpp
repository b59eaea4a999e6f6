#include "cards/template_components.h"

#include <string>

#include "cards/anim_controller.h"
#include "cards/animation_poker.h"
#include "cards/card_layer.h"
#include "cards/card_sprite.h"
#include "cards/card_sprites_ctrl.h"
#include "engine/animation/state_machine.h"
#include "engine/scene_object.h"
#include "engine/skeleton/skeleton_playback.h"
#include "engine/template_instantiation.h"
#include "engine/transform.h"

namespace cards {
namespace {

using engine::PropertyValue;
using engine::ReadProperty;

void ReadScript(const PropertyValue::Object& properties, scripting::LuaBehaviour& behaviour) {
  ReadProperty(properties, "luafile", behaviour.luafile);
}

// The object at the path `key` names below `object` ("" is the object itself; children exist
// before their parent's components), or nullptr.
engine::SceneObject* ObjectAt(engine::SceneObject& object, const PropertyValue::Object& properties,
                              const char* key) {
  auto it = properties.find(key);
  const std::string* path = it == properties.end() ? nullptr : it->second.Get<std::string>();
  if (!path) return nullptr;
  if (path->empty()) return &object;
  engine::Transform* found = object.transform().Find(*path);
  return found ? found->scene_object() : nullptr;
}

engine::Component* SkeletonOn(engine::SceneObject* object) {
  if (object)
    for (const auto& component : object->components())
      if (engine::SkeletonPlaybackOf(component.get())) return component.get();
  return nullptr;
}

}  // namespace

void RegisterTemplateComponents() {
  auto& factory = engine::ComponentFactory::Get();
  factory.Register("CardSprite", [](engine::SceneObject& object, const PropertyValue::Object& p) {
    auto* card = object.AddComponent<CardSprite>();
    ReadScript(p, *card);
    ReadProperty(p, "is2DCard", card->is2DCard);
    ReadProperty(p, "turnTime", card->turnTime);
    ReadProperty(p, "shootDistance", card->shootDistance);
    ReadProperty(p, "isShootAble", card->isShootAble);
    ReadProperty(p, "cardWidth", card->cardWidth);
    ReadProperty(p, "cardHeight", card->cardHeight);
    return card;
  });
  factory.Register("CardLayer", [](engine::SceneObject& object, const PropertyValue::Object& p) {
    auto* layer = object.AddComponent<CardLayer>();
    ReadScript(p, *layer);
    ReadProperty(p, "multiLine", layer->multiLine);
    ReadProperty(p, "orderBase", layer->orderBase);
    ReadProperty(p, "layoutMode", layer->layoutMode);
    ReadProperty(p, "isHandCard", layer->isHandCard);
    ReadProperty(p, "cardSpace", layer->cardSpace);
    return layer;
  });
  factory.Register("AnimationPoker", [](engine::SceneObject& object, const PropertyValue::Object&) {
    return object.AddComponent<AnimationPoker>();
  });
  factory.Register("AnimController",
                   [](engine::SceneObject& object, const PropertyValue::Object& p) {
                     auto* controller = object.AddComponent<AnimController>();
                     controller->skeleton = SkeletonOn(ObjectAt(object, p, "skeleton"));
                     if (engine::SceneObject* target = ObjectAt(object, p, "animator"))
                       controller->animator = target->GetComponent<engine::AnimationStateMachine>();
                     ReadProperty(p, "animPlayTime", controller->animPlayTime);
                     ReadProperty(p, "isAutoHide", controller->isAutoHide);
                     return controller;
                   });
  factory.Register("CardSpritesCtrl",
                   [](engine::SceneObject& object, const PropertyValue::Object& p) {
                     auto* sheets = object.AddComponent<CardSpritesCtrl>();
                     ReadProperty(p, "cardWidth", sheets->cardWidth);
                     ReadProperty(p, "cardHeight", sheets->cardHeight);
                     return sheets;
                   });
}

}  // namespace cards
