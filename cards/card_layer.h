#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/physics/camera.h"
#include "scripting/behaviours/lua_behaviour.h"

namespace cards {

class CardSprite;

// One row of cards: its list of cards, the drawing-order base of their overlay marks, layout
// settings that its Lua table reads to place them, and the drag selection: while the pointer is
// dragged across the row, every card between the pressed one and the pointer takes the drag's
// state and the cards passed over outside that span the opposite.
class CardLayer : public engine::Copyable<CardLayer, scripting::LuaObjectBehaviour> {
 public:
  engine::Ref<engine::Camera> camera;
  int32_t multiLine = 1;
  int32_t orderBase = 0;
  std::string layoutMode = "middle";
  bool isHandCard = false;
  float cardSpace = 0.12f;
  std::vector<engine::Ref<CardSprite>> cardlist;
  engine::Ref<CardSprite> firstTouchCard;
  engine::Ref<CardSprite> leftFarCard;
  engine::Ref<CardSprite> rightFarCard;

  void appendCard(CardSprite* card);
  void setTouchBegin(CardSprite* card);
  // Throws std::runtime_error when no drag was begun or the card is missing.
  void calcShootCard(CardSprite* card, bool bShoot);

 protected:
  void OnDestroy() override;
};

}  // namespace cards
