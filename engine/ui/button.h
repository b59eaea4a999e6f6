#pragma once

#include "engine/ui/event_handlers.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_event.h"

namespace engine {

// A control that clicks: a press and release over it, or Press from code standing for one.
class Button : public Copyable<Button, Selectable>,
               public PointerClickHandler,
               public SubmitHandler {
 public:
  ClickEvent onClick;

  // A click by the player: raised when the button is usable (interactable, enabled, active).
  void Press();
  void OnPointerClick(PointerData& data) override;
  // Enter while the button is selected.
  void OnSubmit(SelectionData&) override { Press(); }
};

}  // namespace engine
