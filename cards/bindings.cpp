// The card table's script-visible classes: the card view, its row, the face factory, the modelled
// card and the effect controller.
#include <memory>
#include <optional>
#include <string>

#include "cards/anim_controller.h"
#include "cards/animation_poker.h"
#include "cards/card_layer.h"
#include "cards/card_sprite.h"
#include "cards/card_sprites_ctrl.h"
#include "scripting/bind/area.h"

namespace {

using cards::CardLayer;
using cards::CardSprite;
using cards::CardSpritesCtrl;

void BindCardSprite(scripting::bind::Registry& registry) {
  registry.Class<CardSprite, scripting::LuaObjectBehaviour>("CardSprite")
      .Addable()
      .Field("cardTexture", &CardSprite::cardTexture)
      .Field("cardWidth", &CardSprite::cardWidth)
      .Field("cardHeight", &CardSprite::cardHeight)
      .Field("spriteRenderer", &CardSprite::spriteRenderer)
      .Field("spriteRendererBk", &CardSprite::spriteRendererBk)
      .Field("cardData", &CardSprite::cardData)
      .Field("isFrant", &CardSprite::isFrant)
      .Field("isShooted", &CardSprite::isShooted)
      .Field("isShootAble", &CardSprite::isShootAble)
      .Field("tableCenter", &CardSprite::tableCenter)
      .Field("turnTime", &CardSprite::turnTime)
      .Field("shootDistance", &CardSprite::shootDistance)
      .Field("is2DCard", &CardSprite::is2DCard)
      .Method("setCardData", &CardSprite::setCardData, {"value", "clr"})
      .Method("IsOtherCard", &CardSprite::IsOtherCard)
      .Method("ShowFront", &CardSprite::ShowFront, {"isAnim"})
      .Method("ShowBack", &CardSprite::ShowBack, {"isAnim"})
      .Method("TurnCard", &CardSprite::TurnCard)
      .Method("SetShootUp", &CardSprite::SetShootUp, {"bShoot", "dir"})
      .Method("SetCardGray", &CardSprite::SetCardGray, {"bGray"})
      .Method("ShowFlag", &CardSprite::ShowFlag, {"name", "bShow"})
      .Method("setSortingOrder", &CardSprite::setSortingOrder, {"order"})
      .Method("setVisible", &CardSprite::setVisible, {"bShow"})
      .Method("setCardLayer", &CardSprite::setCardLayer, {"layer"})
      .Method("setListener", &CardSprite::setListener, {"callfunc"})
      .Doc(
          "One playing card: the face of a card code from the shared face sheets, turning over, "
          "raising when selected, grey tint and overlay marks. Calls listener(\"TurnComplete\") "
          "and listener(\"Shoot\", table), or without a listener its own table's OnTurnComplete "
          "and onShootUp.");
}

void BindCardLayer(scripting::bind::Registry& registry) {
  registry.Class<CardLayer, scripting::LuaObjectBehaviour>("CardLayer")
      .Addable()
      .Field("camera", &CardLayer::camera)
      .Field("multiLine", &CardLayer::multiLine)
      .Field("orderBase", &CardLayer::orderBase)
      .Field("layoutMode", &CardLayer::layoutMode)
      .Field("isHandCard", &CardLayer::isHandCard)
      .Field("cardSpace", &CardLayer::cardSpace)
      .Property("cardlist", [](const CardLayer& layer) { return layer.cardlist; })
      .Property("firstTouchCard", [](const CardLayer& layer) { return layer.firstTouchCard; })
      .Method("appendCard", &CardLayer::appendCard, {"card"})
      .Method("setTouchBegin", &CardLayer::setTouchBegin, {"card"})
      .Method("calcShootCard", &CardLayer::calcShootCard, {"card", "bShoot"})
      .Doc(
          "A row of cards with drag selection: a drag across the row raises (or lowers) every "
          "card between the pressed card and the pointer. Its table places the cards from the "
          "layout settings.");
}

void BindCardSpritesCtrl(scripting::bind::Registry& registry) {
  registry.Class<CardSpritesCtrl, engine::Behaviour>("CardSpritesCtrl")
      .Addable()
      .StaticProperty("Instance", [] { return CardSpritesCtrl::Instance.get(); })
      .Field("NewCardTexture", &CardSpritesCtrl::NewCardTexture)
      .Field("OldCardTexture", &CardSpritesCtrl::OldCardTexture)
      .Field("cardWidth", &CardSpritesCtrl::cardWidth)
      .Field("cardHeight", &CardSpritesCtrl::cardHeight)
      .StaticProperty("textureName", [] { return CardSpritesCtrl::textureName; })
      .StaticProperty("texturesWithTwoClrTagName",
                      [] { return CardSpritesCtrl::texturesWithTwoClrTagName; })
      .Method("CreateSprites", &CardSpritesCtrl::CreateSprites)
      .Method("GetNewSprites", &CardSpritesCtrl::GetNewSprites)
      .Method("GetOldSprites", &CardSpritesCtrl::GetOldSprites)
      .Method("ClearSprites", &CardSpritesCtrl::ClearSprites)
      .Doc(
          "The card-face factory: cuts each face sheet (13 x 5 faces of cardWidth x cardHeight "
          "pixels from the bottom-left, one colour a row from the top) into 65 sprites once per "
          "texture.");
}

void BindAnimationPoker(scripting::bind::Registry& registry) {
  using cards::AnimationPoker;
  registry.Class<AnimationPoker, engine::Behaviour>("AnimationPoker")
      .Addable()
      .Field("cardData", &AnimationPoker::cardData)
      .Method("SetCardDataAni", &AnimationPoker::SetCardDataAni, {"value", "clr"})
      .Method("TurnCardAni", &AnimationPoker::TurnCardAni)
      .Method("SetAnimationSpeed", &AnimationPoker::SetAnimationSpeed, {"speed"})
      .Method("setVisible", &AnimationPoker::setVisible, {"bShow"})
      .Doc(
          "A modelled card: SetCardDataAni moves the face window of its material (\"_MainTex\" of "
          "Group001/pai_front) over a 13 x 5 sheet; TurnCardAni plays its turn clip, "
          "SetAnimationSpeed sets the speed of \"Take 001\".");
}

void BindAnimController(scripting::bind::Registry& registry) {
  using cards::AnimController;
  using Callback = std::shared_ptr<core::ScriptFunction>;
  registry.Class<AnimController, engine::Behaviour>("AnimController")
      .Addable()
      .Field("animator", &AnimController::animator)
      .Property(
          "skeleton", [](const AnimController& c) { return c.skeleton.get(); },
          [](AnimController& c, engine::Component* skeleton) { c.set_skeleton(skeleton); })
      .Field("animPlayTime", &AnimController::animPlayTime)
      .Field("isAutoHide", &AnimController::isAutoHide)
      .Method("setAnimCallback", &AnimController::setAnimCallback, {"cb"})
      .Method("play",
              scripting::bind::Select<void(const std::string&, Callback)>(&AnimController::play),
              {"animName", "cb"})
      .Method("play", scripting::bind::Select<void(Callback)>(&AnimController::play), {"cb"})
      .Method("play", scripting::bind::Select<void(int32_t)>(&AnimController::play), {"times"})
      .Method("pause", &AnimController::pause)
      .Method("resume", &AnimController::resume)
      .Method("stop", &AnimController::stop)
      .Doc(
          "Plays one effect on its object and tells the script when it ends. skeleton (a "
          "SkeletonImage or SkeletonRenderer) takes precedence over animator (an "
          "AnimationStateMachine); with animPlayTime > 0 a single play lasts exactly that many "
          "seconds. play(times) plays times repetitions, -1 endlessly; play(cb) and "
          "play(animName, cb) set the callback and play once, animName naming the skeleton's "
          "starting animation or the animator's trigger. The last repetition hides the object "
          "when isAutoHide is set (a timed play always hides it) and calls cb(objectName); an "
          "endless play calls it at every loop. stop() hides the object and calls it once more; "
          "pause() and resume() freeze and release the skeleton (or the animator) and the "
          "timer. setAnimCallback(cb) only sets the callback.");
}

}  // namespace

HALLSHELL_BINDINGS(cards) {
  BindCardSprite(registry);
  BindCardLayer(registry);
  BindCardSpritesCtrl(registry);
  BindAnimationPoker(registry);
  BindAnimController(registry);
}
