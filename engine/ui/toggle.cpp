#include "engine/ui/toggle.h"

#include <algorithm>

namespace engine {

Toggle::Toggle(const Toggle& other)
    : Copyable<Toggle, Selectable>(other),
      onValueChanged(other.onValueChanged),
      is_on_(other.is_on_),
      checkmark_(other.checkmark_),
      group_(other.group_) {
  checkmark_.Capture(other);
}

void Toggle::OnCloned() {
  Selectable::OnCloned();
  checkmark_.Resolve(*this);
  // A copy of the toggle alone joins the original's group as it is; a copy made with its group's
  // tree is taken over by the group's copy (ToggleGroup::OnCloned), whichever runs first.
  if (ToggleGroup* group = group_.get()) group->Register(*this);
  ShowCheckmark();
}

void Toggle::OnDestroy() {
  if (ToggleGroup* group = group_.get()) group->Unregister(*this);
  Selectable::OnDestroy();
}

void Toggle::set_is_on(bool on) {
  Set(on, true);
}

void Toggle::set_is_on_without_notify(bool on) {
  Set(on, false);
}

void Toggle::Set(bool on, bool notify) {
  if (on == is_on_) return;
  ToggleGroup* group = group_.get();
  if (!on && group && !group->allow_switch_off) return;
  is_on_ = on;
  if (on && group) group->TurnOthersOff(*this, notify);
  ShowCheckmark();
  if (notify) onValueChanged.Invoke(is_on_);
}

void Toggle::set_graphic(Graphic* checkmark) {
  checkmark_ = checkmark;
  ShowCheckmark();
}

void Toggle::ShowCheckmark() {
  if (Graphic* checkmark = checkmark_.get()) checkmark->enabled = is_on_;
}

void Toggle::set_group(ToggleGroup* group) {
  if (group_.get() == group) {
    if (group) group->Register(*this);
    return;
  }
  if (ToggleGroup* old = group_.get()) old->Unregister(*this);
  group_ = group;
  if (!group) return;
  group->Register(*this);
  if (is_on_) group->TurnOthersOff(*this, true);
}

void Toggle::HandlePointerClick() {
  if (usable()) set_is_on(!is_on_);
}

ToggleGroup::ToggleGroup(const ToggleGroup& other)
    : Copyable<ToggleGroup, Component>(other), allow_switch_off(other.allow_switch_off) {
  for (const Ref<Toggle>& toggle : other.toggles_) {
    SubtreeRef<Toggle> ref(toggle.get());
    ref.Capture(other);
    cloned_toggles_.push_back(std::move(ref));
  }
}

void ToggleGroup::OnCloned() {
  // Only the toggles inside the copied tree come along; the ones outside stay with the
  // original group.
  std::vector<SubtreeRef<Toggle>> originals = std::move(cloned_toggles_);
  cloned_toggles_.clear();
  for (SubtreeRef<Toggle>& ref : originals) {
    Toggle* before = ref.get();
    ref.Resolve(*this);
    if (Toggle* copy = ref.get(); copy && copy != before) copy->set_group(this);
  }
}

void ToggleGroup::Register(Toggle& toggle) {
  for (const Ref<Toggle>& known : toggles_)
    if (known.get() == &toggle) return;
  toggles_.push_back(&toggle);
}

void ToggleGroup::Unregister(Toggle& toggle) {
  std::erase_if(toggles_, [&](const Ref<Toggle>& t) { return !t || t.get() == &toggle; });
}

void ToggleGroup::TurnOthersOff(const Toggle& on, bool notify) {
  const std::vector<Ref<Toggle>> toggles = toggles_;
  for (const Ref<Toggle>& ref : toggles) {
    Toggle* toggle = ref.get();
    if (!toggle || toggle == &on || !toggle->is_on_) continue;
    toggle->is_on_ = false;
    toggle->ShowCheckmark();
    if (notify) toggle->onValueChanged.Invoke(false);
  }
}

bool ToggleGroup::AnyTogglesOn() const {
  return !ActiveToggles().empty();
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
  std::vector<Toggle*> on;
  for (const Ref<Toggle>& ref : toggles_)
    if (Toggle* toggle = ref.get(); toggle && toggle->is_on()) on.push_back(toggle);
  return on;
}

void ToggleGroup::SetAllTogglesOff() {
  const std::vector<Ref<Toggle>> toggles = toggles_;
  for (const Ref<Toggle>& ref : toggles) {
    Toggle* toggle = ref.get();
    if (!toggle || !toggle->is_on_) continue;
    toggle->is_on_ = false;
    toggle->ShowCheckmark();
    toggle->onValueChanged.Invoke(false);
  }
}

}  // namespace engine
