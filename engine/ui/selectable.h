#pragma once

#include <glm/vec4.hpp>

#include "engine/component.h"
#include "engine/ui/event_handlers.h"
#include "engine/ui/graphic.h"
#include "engine/ui/subtree_ref.h"

namespace engine {

// The tints a control gives its target graphic in each state, multiplied by `multiplier`.
struct ColorBlock {
  glm::vec4 normal{1.0f};
  glm::vec4 highlighted{0.96f, 0.96f, 0.96f, 1.0f};
  glm::vec4 pressed{0.78f, 0.78f, 0.78f, 1.0f};
  glm::vec4 disabled{0.78f, 0.78f, 0.78f, 0.5f};
  float multiplier = 1;
};

// What every control shares: whether the player can use it, and the state it shows (normal,
// highlighted while the pointer is over it, pressed while the pointer holds it, disabled when
// not interactable) as a tint of its target graphic. The target is the graphic on the
// control's own object unless one is set.
//
// It hears the UI's pointer enter, exit, press and release, and takes the selection when
// pressed (losing it when something else is pressed).
class Selectable : public Behaviour,
                   public PointerEnterHandler,
                   public PointerExitHandler,
                   public PointerDownHandler,
                   public PointerUpHandler,
                   public SelectHandler,
                   public DeselectHandler {
 public:
  enum class State { Normal, Highlighted, Pressed, Disabled };

  ColorBlock colors;

  bool interactable() const { return interactable_; }
  void set_interactable(bool interactable);
  // Interactable, enabled and on an active object: the player can use it.
  bool usable() const { return interactable_ && active_and_enabled(); }

  Graphic* target_graphic() const;
  void set_target_graphic(Graphic* graphic);

  State state() const;
  // Shows the state's tint on the target graphic (after `colors` changed, for instance).
  void ApplyState();

  void HandlePointerEnter();
  void HandlePointerExit();
  void HandlePointerDown();
  void HandlePointerUp();
  bool pointer_held() const { return pointer_down_; }

  void OnPointerEnter(PointerData&) override { HandlePointerEnter(); }
  void OnPointerExit(PointerData&) override { HandlePointerExit(); }
  void OnPointerDown(PointerData&) override { HandlePointerDown(); }
  void OnPointerUp(PointerData&) override { HandlePointerUp(); }
  void OnSelect(SelectionData&) override {}
  void OnDeselect(SelectionData&) override {}

 protected:
  Selectable() = default;
  Selectable(const Selectable& other);
  void OnCloned() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  bool interactable_ = true;
  bool pointer_inside_ = false;
  bool pointer_down_ = false;
  SubtreeRef<Graphic> target_graphic_;
};

}  // namespace engine
