#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cards/card_sprites_ctrl.h"
#include "core/script_host.h"
#include "engine/bundle/texture_asset.h"
#include "engine/object.h"
#include "engine/physics/pointer_events.h"
#include "engine/render/sprite_renderer.h"
#include "engine/transform.h"
#include "engine/ui/event_handlers.h"
#include "engine/ui/image.h"
#include "scripting/behaviours/lua_behaviour.h"

namespace cards {

class CardLayer;

// One playing card on the table: the face of a card code from the shared face sheets, a face
// and a back side that turn over in two halves, raising out of the hand when selected, a grey
// tint, overlay marks, and presses, drags and releases turned into selection changes. A 3D card
// is a scene object whose sides are sprite renderers on the pivot "obj/node"; a 2D card is a UI
// object whose sides are the child images "front" and "back".
class CardSprite : public engine::Copyable<CardSprite, scripting::LuaObjectBehaviour>,
                   public engine::PointerListener,
                   public engine::PointerDownHandler,
                   public engine::PointerUpHandler,
                   public engine::PointerEnterHandler,
                   public engine::PointerExitHandler {
 public:
  static constexpr int32_t TURN_STATE_FRONT_HALF = 1;
  static constexpr int32_t TURN_STATE_AFTER_HALF = 2;

  // Faces shared by every card, taken from the factory by the first card that finds them empty.
  static Sprites imgSprites;
  static Sprites imgSpritesWithTwoClrTag;
  // The press being tracked, shared by all cards: 0 none, 1 began on a lowered card, 2 on a
  // raised one; and the number of times the pointer left a card since.
  static int32_t tmpShootState;
  static int32_t exitCount;

  std::shared_ptr<engine::TextureAsset> cardTexture;
  int32_t cardWidth = 0;
  int32_t cardHeight = 0;
  engine::Ref<engine::SpriteRenderer> spriteRenderer;
  engine::Ref<engine::SpriteRenderer> spriteRendererBk;
  int32_t cardData = 0;
  bool isFrant = false;
  bool isShooted = false;
  bool isShootAble = true;
  engine::Ref<engine::Transform> tableCenter;
  engine::Ref<engine::Transform> node;
  float turnTime = 0.5f;
  float shootDistance = 0.6f;
  bool is2DCard = false;
  std::shared_ptr<core::ScriptFunction> listener;
  engine::Ref<CardLayer> cardlayer;
  std::vector<engine::Ref<engine::SpriteRenderer>> flags;
  engine::Ref<engine::Image> sprite2d;
  engine::Ref<engine::SceneObject> frant2D;
  engine::Ref<engine::SceneObject> back2D;
  bool isOtherCard = false;
  int32_t turnState = 0;
  bool bEnter = false;

  // Shows the face of the card code; a code outside the sheet leaves the face as it was and is
  // logged. Throws std::runtime_error when the card has no faces to show.
  void setCardData(int32_t value, int32_t clr);
  void IsOtherCard() { isOtherCard = true; }
  void ShowFront(bool isAnim);
  void ShowBack(bool isAnim);
  void TurnCard();
  void SetShootUp(bool bShoot, const std::string& dir);
  void SetCardGray(bool bGray);
  void ShowFlag(const std::string& name, bool bShow);
  void setSortingOrder(int32_t order);
  void setVisible(bool bShow);
  void setCardLayer(CardLayer* layer);
  void setListener(std::shared_ptr<core::ScriptFunction> callfunc) {
    listener = std::move(callfunc);
  }

  // The pointer over a 3D card's collider.
  void OnPointer(engine::PointerEvent event) override;
  // The pointer over a 2D card's images, from the UI's event system.
  void OnPointerDown(engine::PointerData& data) override;
  void OnPointerUp(engine::PointerData& data) override;
  void OnPointerEnter(engine::PointerData& data) override;
  void OnPointerExit(engine::PointerData& data) override;

  // The drag selection's steps, whichever build reports them.
  void Pressed();
  void Left();
  void Entered();
  void Released();

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  void TakeSharedFaces();
  void FindParts();
  void ShowSide(bool front, bool isAnim);
  engine::Transform& TurningTransform();
  void HalfTurn();
  void CompleteTurn();
  void Notify(const char* event, const char* ownFunction, const core::ScriptValue& argument);
  // The drag's direction: raise when the press began on a lowered card.
  static bool DragRaises() { return tmpShootState == 1; }
};

}  // namespace cards
