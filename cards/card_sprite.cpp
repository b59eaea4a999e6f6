#include "cards/card_sprite.h"

#include <any>
#include <optional>
#include <stdexcept>

#include "cards/card_code.h"
#include "cards/card_layer.h"
#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/tween/tweens.h"

namespace cards {
namespace {

constexpr glm::vec4 kGrey{0.5f, 0.5f, 0.5f, 1.0f};
constexpr glm::vec4 kNormal{1.0f};

template <class T>
T* ComponentAt(const engine::Transform& root, std::string_view path) {
  engine::Transform* found = root.Find(path);
  return found ? found->scene_object()->GetComponent<T>() : nullptr;
}

}  // namespace

Sprites CardSprite::imgSprites;
Sprites CardSprite::imgSpritesWithTwoClrTag;
int32_t CardSprite::tmpShootState = 0;
int32_t CardSprite::exitCount = 0;

void CardSprite::OnCreate() {
  // Initialize() without a table runs this hook again: the card is set up once.
  if (!isAwaked) {
    TakeSharedFaces();
    FindParts();
  }
  LuaObjectBehaviour::OnCreate();
}

void CardSprite::TakeSharedFaces() {
  if (!imgSpritesWithTwoClrTag.empty() && !imgSprites.empty()) return;
  CardSpritesCtrl* factory = CardSpritesCtrl::Instance.get();
  if (!factory) {
    engine::Log::Error("CardSprite " + scene_object()->name() +
                       ": there is no card face factory (CardSpritesCtrl) yet; the card has no "
                       "faces");
    return;
  }
  // Each sheet on its own: a factory without a second sheet still gives ordinary faces.
  auto take = [this](Sprites& shared, std::optional<Sprites> (CardSpritesCtrl::*get)() const,
                     const CardSpritesCtrl& from) {
    if (!shared.empty()) return;
    try {
      shared = (from.*get)().value_or(Sprites());
    } catch (const std::exception& e) {
      engine::Log::Error("CardSprite " + scene_object()->name() + ": " + e.what());
    }
  };
  take(imgSpritesWithTwoClrTag, &CardSpritesCtrl::GetNewSprites, *factory);
  take(imgSprites, &CardSpritesCtrl::GetOldSprites, *factory);
}

void CardSprite::FindParts() {
  const engine::Transform& root = transform();
  if (is2DCard) {
    engine::Transform* front = root.Find("front");
    engine::Transform* back = root.Find("back");
    frant2D = front ? front->scene_object() : nullptr;
    back2D = back ? back->scene_object() : nullptr;
    if (frant2D) frant2D->SetActive(false);
    if (back2D) back2D->SetActive(false);
    sprite2d = frant2D ? frant2D->GetComponent<engine::Image>() : nullptr;
    return;
  }
  node = root.Find("obj/node");
  spriteRenderer = ComponentAt<engine::SpriteRenderer>(root, "obj/node/front");
  spriteRendererBk = ComponentAt<engine::SpriteRenderer>(root, "obj/node/back");
  if (engine::Transform* front = root.Find("obj/node/front")) {
    flags.clear();
    const auto& marks = front->children();
    for (auto it = marks.rbegin(); it != marks.rend(); ++it)
      flags.emplace_back((*it)->scene_object()->GetComponent<engine::SpriteRenderer>());
  }
  if (tableCenter) {
    const glm::vec3 towards = tableCenter->position() - transform().position();
    if (glm::length(towards) > 0)
      transform().set_rotation(engine::Transform::LookRotation(towards));
  }
}

void CardSprite::setCardData(int32_t value, int32_t clr) {
  const CardCode card = DecodeCard(value, clr);
  cardData = card.cardData;
  const Sprites& faces = isOtherCard ? imgSpritesWithTwoClrTag : imgSprites;
  const int32_t index = FaceIndex(card);
  if (faces.empty())
    throw std::runtime_error("CardSprite " + scene_object()->name() +
                             ": no card faces; the factory (CardSpritesCtrl) must have made them "
                             "before the card was created");
  if (index < 0 || index >= static_cast<int32_t>(faces.size())) {
    engine::Log::Error("wong cardData:" + std::to_string(cardData));
    return;
  }
  if (is2DCard) {
    if (sprite2d) sprite2d->sprite = faces[index];
  } else if (spriteRenderer) {
    spriteRenderer->sprite = faces[index];
  }
}

void CardSprite::ShowFront(bool isAnim) {
  ShowSide(true, isAnim);
}

void CardSprite::ShowBack(bool isAnim) {
  ShowSide(false, isAnim);
}

void CardSprite::ShowSide(bool front, bool isAnim) {
  if (isFrant == front) return;
  scene_object()->SetActive(true);
  if (isAnim) {
    TurnCard();
    return;
  }
  isFrant = front;
  if (is2DCard) {
    if (frant2D) frant2D->SetActive(front);
    if (back2D) back2D->SetActive(!front);
    return;
  }
  if (!node) return;
  engine::Tweens::Get().Complete(*node);
  const glm::vec3 angles = node->local_euler_angles();
  node->set_local_euler_angles({angles.x, front ? 180.0f : 0.0f, angles.z});
}

engine::Transform& CardSprite::TurningTransform() {
  if (!is2DCard && node) return *node;
  return transform();
}

void CardSprite::TurnCard() {
  engine::Transform& turning = TurningTransform();
  if (turnState > 0) {
    // The running turn ends at once, with its notification, before the new one begins.
    turnState = 2;
    engine::Tweens::Get().Complete(turning);
  }
  turnState = 1;
  const glm::vec3 angles = turning.local_euler_angles();
  const engine::Ref<CardSprite> self(this);
  engine::Tweens::Get()
      .LocalRotate(turning, {angles.x, angles.y + 90.0f, angles.z}, turnTime * 0.5)
      .OnComplete([self] {
        if (self) self->HalfTurn();
      });
}

void CardSprite::HalfTurn() {
  isFrant = !isFrant;
  if (is2DCard) {
    if (frant2D) frant2D->SetActive(isFrant);
    if (back2D) back2D->SetActive(!isFrant);
  }
  engine::Transform& turning = TurningTransform();
  const glm::vec3 angles = turning.local_euler_angles();
  const float quarter = is2DCard ? -90.0f : 90.0f;
  const engine::Ref<CardSprite> self(this);
  engine::Tween second =
      engine::Tweens::Get()
          .LocalRotate(turning, {angles.x, angles.y + quarter, angles.z}, turnTime * 0.5)
          .OnComplete([self] {
            if (self) self->CompleteTurn();
          });
  if (turnState == 2) second.Complete();
}

void CardSprite::CompleteTurn() {
  turnState = 0;
  Notify("TurnComplete", "OnTurnComplete", {});
}

void CardSprite::Notify(const char* event, const char* ownFunction,
                        const core::ScriptValue& argument) {
  if (listener) {
    // The function may replace itself: it stays alive until it returns.
    const auto keep = listener;
    if (std::holds_alternative<std::monostate>(argument))
      keep->Call({std::string(event)});
    else
      keep->Call({std::string(event), argument});
    return;
  }
  CallLuaScriptFunc(ownFunction);
}

void CardSprite::SetShootUp(bool bShoot, const std::string& dir) {
  if (!isShootAble || isShooted == bShoot) return;
  if (CallLuaScriptFunc("SetShootUp")) return;
  const float distance = bShoot ? shootDistance : -shootDistance;
  glm::vec3 position = transform().local_position();
  if (dir == "x")
    position.x += distance;
  else if (dir == "y")
    position.y += distance;
  else if (dir == "z")
    position.z += distance;
  transform().set_local_position(position);
  isShooted = bShoot;
}

void CardSprite::SetCardGray(bool bGray) {
  const glm::vec4 colour = bGray ? kGrey : kNormal;
  if (is2DCard) {
    if (frant2D) {
      const auto& children = frant2D->transform().children();
      for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (auto* image = (*it)->scene_object()->GetComponent<engine::Image>())
          image->color = colour;
    }
    if (sprite2d) sprite2d->color = colour;
    return;
  }
  if (!spriteRenderer) return;
  spriteRenderer->color = colour;
  for (engine::Transform* child : spriteRenderer->transform().children())
    if (auto* mark = child->scene_object()->GetComponent<engine::SpriteRenderer>())
      mark->color = colour;
}

void CardSprite::ShowFlag(const std::string& name, bool bShow) {
  // A 2D card keeps its marks on its face object.
  const std::string path = is2DCard ? "front/" + name : name;
  engine::Transform* mark = transform().Find(path);
  if (!mark) {
    engine::Log::Error("not found child:" + name);
    return;
  }
  mark->scene_object()->SetActive(bShow);
}

void CardSprite::setSortingOrder(int32_t order) {
  if (is2DCard) {
    transform().SetSiblingIndex(order);
    return;
  }
  if (flags.empty()) {
    if (spriteRenderer) spriteRenderer->sorting_order = order;
    if (spriteRendererBk) spriteRendererBk->sorting_order = order;
    return;
  }
  if (!cardlayer)
    throw std::runtime_error("CardSprite " + scene_object()->name() +
                             ": a card with overlay marks needs its row (setCardLayer) before "
                             "setSortingOrder");
  const int32_t top = cardlayer->orderBase + order * 2;
  if (spriteRenderer) spriteRenderer->sorting_order = top - 1;
  if (spriteRendererBk) spriteRendererBk->sorting_order = top - 1;
  for (const auto& mark : flags)
    if (mark) mark->sorting_order = top;
}

void CardSprite::setCardLayer(CardLayer* layer) {
  cardlayer = layer;
}

void CardSprite::setVisible(bool bShow) {
  scene_object()->SetActive(bShow);
}

void CardSprite::OnPointer(engine::PointerEvent event) {
  // Colliders speak for 3D cards; a 2D card hears the UI's events instead.
  if (is2DCard) return;
  switch (event) {
    case engine::PointerEvent::Down:
      Pressed();
      break;
    case engine::PointerEvent::Exit:
      Left();
      break;
    case engine::PointerEvent::Enter:
      Entered();
      break;
    case engine::PointerEvent::Up:
      Released();
      break;
    default:
      break;
  }
}

void CardSprite::OnPointerDown(engine::PointerData&) {
  if (is2DCard) Pressed();
}

void CardSprite::OnPointerUp(engine::PointerData&) {
  if (is2DCard) Released();
}

void CardSprite::OnPointerEnter(engine::PointerData&) {
  if (is2DCard) Entered();
}

void CardSprite::OnPointerExit(engine::PointerData&) {
  if (is2DCard) Left();
}

void CardSprite::Pressed() {
  tmpShootState = isShooted ? 2 : 1;
  exitCount = 0;
  if (cardlayer) cardlayer->setTouchBegin(this);
}

void CardSprite::Left() {
  ++exitCount;
  if (tmpShootState != 0 && exitCount > 1 && cardlayer && bEnter)
    cardlayer->calcShootCard(this, DragRaises());
}

void CardSprite::Entered() {
  if (tmpShootState == 0 || exitCount == 0) return;
  bEnter = true;
  if (cardlayer) cardlayer->calcShootCard(this, DragRaises());
}

void CardSprite::Released() {
  const engine::Ref<CardSprite> self(this);
  SetShootUp(DragRaises(), "y");
  if (self)
    Notify("Shoot", "onShootUp",
           luaScript ? core::ScriptValue(std::any(luaScript)) : core::ScriptValue());
  exitCount = 0;
  tmpShootState = 0;
  if (self) bEnter = false;
}

void CardSprite::OnDestroy() {
  // The next card created takes the faces from the factory again. The card's table stays bound
  // and hears no "OnDestroy".
  cardTexture.reset();
  imgSprites.clear();
  imgSpritesWithTwoClrTag.clear();
}

}  // namespace cards
