#include "cards/template_components.h"

#include <string>

#include "cards/animation_poker.h"
#include "cards/card_layer.h"
#include "cards/card_sprite.h"
#include "cards/card_sprites_ctrl.h"
#include "engine/scene_object.h"
#include "engine/template_instantiation.h"

namespace cards {
namespace {

using engine::PropertyValue;
using engine::ReadProperty;

void ReadScript(const PropertyValue::Object& properties, scripting::LuaBehaviour& behaviour) {
  ReadProperty(properties, "luafile", behaviour.luafile);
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
  factory.Register("CardSpritesCtrl",
                   [](engine::SceneObject& object, const PropertyValue::Object& p) {
                     auto* sheets = object.AddComponent<CardSpritesCtrl>();
                     ReadProperty(p, "cardWidth", sheets->cardWidth);
                     ReadProperty(p, "cardHeight", sheets->cardHeight);
                     return sheets;
                   });
}

}  // namespace cards
