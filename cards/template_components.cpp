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

// Sets `out` from the property `key` when it has the type of `out`; anything else leaves it.
template <class T>
void Read(const PropertyValue::Object& properties, const char* key, T& out) {
  auto it = properties.find(key);
  if (it == properties.end()) return;
  if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::string>) {
    if (auto* value = it->second.Get<T>()) out = *value;
  } else if (auto* number = it->second.Get<double>()) {
    out = static_cast<T>(*number);
  }
}

void ReadScript(const PropertyValue::Object& properties, scripting::LuaBehaviour& behaviour) {
  Read(properties, "luafile", behaviour.luafile);
}

}  // namespace

void RegisterTemplateComponents() {
  auto& factory = engine::ComponentFactory::Get();
  factory.Register("CardSprite", [](engine::SceneObject& object, const PropertyValue::Object& p) {
    auto* card = object.AddComponent<CardSprite>();
    ReadScript(p, *card);
    Read(p, "is2DCard", card->is2DCard);
    Read(p, "turnTime", card->turnTime);
    Read(p, "shootDistance", card->shootDistance);
    Read(p, "isShootAble", card->isShootAble);
    Read(p, "cardWidth", card->cardWidth);
    Read(p, "cardHeight", card->cardHeight);
    return card;
  });
  factory.Register("CardLayer", [](engine::SceneObject& object, const PropertyValue::Object& p) {
    auto* layer = object.AddComponent<CardLayer>();
    ReadScript(p, *layer);
    Read(p, "multiLine", layer->multiLine);
    Read(p, "orderBase", layer->orderBase);
    Read(p, "layoutMode", layer->layoutMode);
    Read(p, "isHandCard", layer->isHandCard);
    Read(p, "cardSpace", layer->cardSpace);
    return layer;
  });
  factory.Register("AnimationPoker", [](engine::SceneObject& object, const PropertyValue::Object&) {
    return object.AddComponent<AnimationPoker>();
  });
  factory.Register("CardSpritesCtrl",
                   [](engine::SceneObject& object, const PropertyValue::Object& p) {
                     auto* sheets = object.AddComponent<CardSpritesCtrl>();
                     Read(p, "cardWidth", sheets->cardWidth);
                     Read(p, "cardHeight", sheets->cardHeight);
                     return sheets;
                   });
}

}  // namespace cards
