#pragma once

#include <glm/vec2.hpp>

#include "engine/ui/rect_layout.h"
#include "engine/ui/selectable.h"
#include "engine/ui/subtree_ref.h"
#include "engine/ui/ui_event.h"

namespace engine {

// A bar whose value runs from `min_value` to `max_value` (0 to 1 unless set): values outside
// are clamped, and rounded to whole numbers when `whole_numbers` is on. A minimum above the
// maximum runs the bar the other way. The fill element spans the value's share of the bar and
// the handle sits at it; pressing or dragging along the bar moves the value to the pointer.
// Every change of value raises onValueChanged with the new value.
class Slider : public Copyable<Slider, Selectable>,
               public InitializePotentialDragHandler,
               public DragHandler {
 public:
  enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

  UiEvent<float> onValueChanged;

  Slider() = default;
  Slider(const Slider& other);

  float value() const { return value_; }
  // Sets the value (clamped, rounded); a NaN is ignored.
  void set_value(float value);
  // The same without raising onValueChanged (for code that restores a state).
  void set_value_without_notify(float value);
  // The value's place between minimum (0) and maximum (1).
  float normalized_value() const;
  void set_normalized_value(float share);

  float min_value() const { return min_; }
  float max_value() const { return max_; }
  // A NaN or infinite bound is ignored; the value is clamped into the new range.
  void set_min_value(float min);
  void set_max_value(float max);
  bool whole_numbers() const { return whole_numbers_; }
  void set_whole_numbers(bool whole);
  Direction direction() const { return direction_; }
  void set_direction(Direction direction);

  void set_fill_rect(RectLayout* fill);
  RectLayout* fill_rect() const { return fill_.get(); }
  void set_handle_rect(RectLayout* handle);
  RectLayout* handle_rect() const { return handle_.get(); }

  // The pointer pressed or dragged at a screen position (pixels from the bottom-left).
  void HandlePointerDown(glm::vec2 screen);
  void HandleDrag(glm::vec2 screen);

  void OnPointerDown(PointerData& data) override { HandlePointerDown(data.position); }
  // The value follows the pointer from its first move, without the drag threshold.
  void OnInitializePotentialDrag(PointerData& data) override { data.use_drag_threshold = false; }
  void OnDrag(PointerData& data) override { HandleDrag(data.position); }

 protected:
  void OnCloned() override;

 private:
  void Set(float value, bool notify);
  float Clamped(float value) const;
  void ApplyVisuals();
  void MoveToPointer(glm::vec2 screen);
  int axis() const;
  bool reversed() const;

  float min_ = 0;
  float max_ = 1;
  bool whole_numbers_ = false;
  Direction direction_ = Direction::LeftToRight;
  float value_ = 0;
  SubtreeRef<RectLayout> fill_;
  SubtreeRef<RectLayout> handle_;
};

}  // namespace engine
