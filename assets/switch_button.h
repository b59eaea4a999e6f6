#pragma once

#include <memory>

#include "core/script_host.h"
#include "engine/component.h"
#include "engine/ui/button.h"
#include "engine/ui/subtree_ref.h"

namespace assets {

// An on/off switch made of two buttons: `buttonOn` shows while it is on, `buttonOff` while it
// is off. A click on the shown button flips it; every change of state is told to the Lua
// listener with the new state.
class SwitchButton : public engine::Copyable<SwitchButton, engine::Behaviour> {
 public:
  SwitchButton() = default;
  // A copy of a cloned switch uses the copies of its buttons and starts without a listener.
  SwitchButton(const SwitchButton& other);

  engine::SubtreeRef<engine::Button> buttonOn;
  engine::SubtreeRef<engine::Button> buttonOff;

  void setClickListener(std::shared_ptr<core::ScriptFunction> onclick);
  // Shows the button of `isOn` and hides the other; a change of state is told to the listener.
  void setSwitchOn(bool isOn);
  bool isStateOn() const { return isStateOn_; }

 protected:
  void OnCreate() override;
  void OnCloned() override;

 private:
  // The initial state from which button's object is visible, judged by the first of the two
  // found among the direct children.
  void ReadInitialState();

  std::shared_ptr<core::ScriptFunction> listener;
  bool isStateOn_ = true;
};

}  // namespace assets
