#include "cards/card_layer.h"

#include <algorithm>
#include <stdexcept>

#include "cards/card_sprite.h"
#include "engine/scene_object.h"

namespace cards {
namespace {

float X(const CardSprite& card) {
  return card.transform().local_position().x;
}

}  // namespace

void CardLayer::appendCard(CardSprite* card) {
  if (!card) throw std::invalid_argument("CardLayer.appendCard: no card");
  cardlist.emplace_back(card);
  card->setCardLayer(this);
}

void CardLayer::setTouchBegin(CardSprite* card) {
  firstTouchCard = card;
  leftFarCard = card;
  rightFarCard = card;
  CallLuaScriptFunc("setTouchBegin");
}

void CardLayer::calcShootCard(CardSprite* card, bool bShoot) {
  if (!card) throw std::invalid_argument("CardLayer.calcShootCard: no card");
  // Keeps the cards alive while SetShootUp calls into the scripts.
  const engine::Ref<CardSprite> first = firstTouchCard;
  if (!first || !leftFarCard || !rightFarCard)
    throw std::runtime_error("CardLayer " + scene_object()->name() +
                             ": calcShootCard before setTouchBegin started a drag");
  const float k = X(*card);
  if (k < X(*leftFarCard)) leftFarCard = card;
  if (k > X(*rightFarCard)) rightFarCard = card;
  first->SetShootUp(bShoot, "y");
  const float f = X(*first);
  const float low = std::min(f, k), high = std::max(f, k);
  const std::vector<engine::Ref<CardSprite>> cards = cardlist;
  for (const engine::Ref<CardSprite>& c : cards) {
    if (!c || !leftFarCard || !rightFarCard) continue;
    const float x = X(*c);
    if (x < X(*leftFarCard) || x > X(*rightFarCard)) continue;
    const bool inside = low <= x && x <= high;
    c->SetShootUp(inside ? bShoot : !bShoot, "y");
  }
}

void CardLayer::OnDestroy() {
  // The row's table stays bound and hears no "OnDestroy".
  cardlist.clear();
}

}  // namespace cards
