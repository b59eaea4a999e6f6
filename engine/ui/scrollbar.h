#pragma once

#include <glm/vec2.hpp>

#include "engine/ui/rect_layout.h"
#include "engine/ui/selectable.h"
#include "engine/ui/subtree_ref.h"
#include "engine/ui/ui_event.h"

namespace engine {

// A scroll view's bar: a handle whose length is `size` (the share of the content that is in
// view) slides along the bar to `value` (0 at the start, 1 at the end). Pressing or dragging
// moves the handle's centre to the pointer; each change raises onValueChanged.
class Scrollbar : public Copyable<Scrollbar, Selectable>,
                  public InitializePotentialDragHandler,
                  public DragHandler {
 public:
  enum class Direction { LeftToRight, BottomToTop };

  UiEvent<float> onValueChanged;

  Scrollbar() = default;
  Scrollbar(const Scrollbar& other);

  float value() const { return value_; }
  // Clamped to 0..1; a NaN is ignored.
  void set_value(float value);
  void set_value_without_notify(float value);
  float size() const { return size_; }
  void set_size(float size);
  Direction direction() const { return direction_; }
  void set_direction(Direction direction);
  void set_handle_rect(RectLayout* handle);
  RectLayout* handle_rect() const { return handle_.get(); }

  void HandlePointerDown(glm::vec2 screen);
  void HandleDrag(glm::vec2 screen);

  void OnPointerDown(PointerData& data) override { HandlePointerDown(data.position); }
  void OnInitializePotentialDrag(PointerData& data) override { data.use_drag_threshold = false; }
  void OnDrag(PointerData& data) override { HandleDrag(data.position); }

 protected:
  void OnCloned() override;

 private:
  void Set(float value, bool notify);
  void ApplyHandle();
  void MoveToPointer(glm::vec2 screen);

  float value_ = 0;
  float size_ = 0.2f;
  Direction direction_ = Direction::LeftToRight;
  SubtreeRef<RectLayout> handle_;
};

}  // namespace engine
