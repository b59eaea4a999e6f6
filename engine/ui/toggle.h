#pragma once

#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/object.h"
#include "engine/ui/selectable.h"
#include "engine/ui/subtree_ref.h"
#include "engine/ui/ui_event.h"

namespace engine {

class ToggleGroup;

// An on/off control: a click flips it (raising onValueChanged with the new state) and its
// checkmark graphic is shown exactly while it is on. In a group, at most one toggle is on.
class Toggle : public Copyable<Toggle, Selectable>,
               public PointerClickHandler,
               public SubmitHandler {
 public:
  UiEvent<bool> onValueChanged;

  Toggle() = default;
  Toggle(const Toggle& other);

  bool is_on() const { return is_on_; }
  void set_is_on(bool on);
  // The same without raising onValueChanged, on this toggle or on the group's others.
  void set_is_on_without_notify(bool on);

  Graphic* graphic() const { return checkmark_.get(); }
  void set_graphic(Graphic* checkmark);

  ToggleGroup* group() const { return group_.get(); }
  // Joins `group` (leaving the one before; null leaves any). A toggle that is on when it joins
  // turns the group's others off.
  void set_group(ToggleGroup* group);

  // A click by the player.
  void HandlePointerClick();
  void OnPointerClick(PointerData&) override { HandlePointerClick(); }
  void OnSubmit(SelectionData&) override { HandlePointerClick(); }

 protected:
  void OnCloned() override;
  void OnDestroy() override;

 private:
  friend class ToggleGroup;
  void Set(bool on, bool notify);
  void ShowCheckmark();

  bool is_on_ = true;
  SubtreeRef<Graphic> checkmark_;
  Ref<ToggleGroup> group_;
};

// Keeps at most one of its toggles on: a toggle turned on turns the others off. Unless
// `allow_switch_off`, the toggle that is on cannot be turned off by itself (only by another
// turning on).
class ToggleGroup : public Copyable<ToggleGroup, Component> {
 public:
  bool allow_switch_off = false;

  ToggleGroup() = default;
  ToggleGroup(const ToggleGroup& other);

  const std::vector<Ref<Toggle>>& toggles() const { return toggles_; }
  bool AnyTogglesOn() const;
  std::vector<Toggle*> ActiveToggles() const;
  // Turns every toggle off, even when switching off is not allowed.
  void SetAllTogglesOff();

 protected:
  void OnCloned() override;

 private:
  friend class Toggle;
  void Register(Toggle& toggle);
  void Unregister(Toggle& toggle);
  // `on` was turned on: every other toggle goes off.
  void TurnOthersOff(const Toggle& on, bool notify);

  std::vector<Ref<Toggle>> toggles_;
  // While a copy is made: where the original's toggles sit below it.
  std::vector<SubtreeRef<Toggle>> cloned_toggles_;
};

}  // namespace engine
