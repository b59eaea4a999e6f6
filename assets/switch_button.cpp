#include "assets/switch_button.h"

#include "engine/scene_object.h"
#include "engine/transform.h"

namespace assets {
namespace {

void Show(engine::Button* button, bool visible) {
  if (button) button->scene_object()->SetActive(visible);
}

bool Visible(engine::Button* button) {
  return button && button->scene_object()->active_self();
}

}  // namespace

SwitchButton::SwitchButton(const SwitchButton& other)
    : engine::Copyable<SwitchButton, engine::Behaviour>(other),
      buttonOn(other.buttonOn),
      buttonOff(other.buttonOff) {
  buttonOn.Capture(other);
  buttonOff.Capture(other);
}

void SwitchButton::OnCloned() {
  buttonOn.Resolve(*this);
  buttonOff.Resolve(*this);
}

void SwitchButton::OnCreate() {
  const engine::Ref<SwitchButton> self(this);
  if (engine::Button* on = buttonOn.get())
    on->onClick.AddListener([self] {
      if (SwitchButton* alive = self.get()) alive->setSwitchOn(false);
    });
  if (engine::Button* off = buttonOff.get())
    off->onClick.AddListener([self] {
      if (SwitchButton* alive = self.get()) alive->setSwitchOn(true);
    });
  ReadInitialState();
}

void SwitchButton::ReadInitialState() {
  engine::Button* on = buttonOn.get();
  engine::Button* off = buttonOff.get();
  for (engine::Transform* child : transform().children()) {
    const std::string& name = child->scene_object()->name();
    if (on && name == on->scene_object()->name()) {
      isStateOn_ = !Visible(off);
      Show(off, !isStateOn_);
      return;
    }
    if (off && name == off->scene_object()->name()) {
      isStateOn_ = Visible(on);
      Show(on, isStateOn_);
      return;
    }
  }
}

void SwitchButton::setClickListener(std::shared_ptr<core::ScriptFunction> onclick) {
  listener = std::move(onclick);
}

void SwitchButton::setSwitchOn(bool isOn) {
  Show(buttonOn.get(), isOn);
  Show(buttonOff.get(), !isOn);
  if (isOn == isStateOn_) return;
  isStateOn_ = isOn;
  // The listener may replace itself or destroy the switch while it runs.
  if (const auto told = listener) told->Call({isOn});
}

}  // namespace assets
