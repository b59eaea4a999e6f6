#pragma once

#include <glm/vec2.hpp>
#include <optional>

#include "engine/component.h"
#include "engine/object.h"
#include "engine/ui/event_handlers.h"
#include "engine/ui/rect_layout.h"
#include "engine/ui/scrollbar.h"
#include "engine/ui/subtree_ref.h"
#include "engine/ui/ui_event.h"

namespace engine {

// A scroll view: its content element moves inside the viewport (the scroll view's own element
// unless one is set; give the viewport a RectMask to clip the content) when the player drags
// it or turns the wheel, horizontally, vertically or both. Elastic content can be pulled past
// its edges and springs back; clamped content stops at them; unrestricted content goes
// anywhere. Released with speed, it glides on and slows down. Scroll bars, when set, show and
// set the position. Every move raises onValueChanged with the normalised position.
class ScrollRect : public Copyable<ScrollRect, Behaviour>,
                   public InitializePotentialDragHandler,
                   public BeginDragHandler,
                   public DragHandler,
                   public EndDragHandler,
                   public ScrollHandler {
 public:
  enum class MovementType { Unrestricted, Elastic, Clamped };

  UiEvent<glm::vec2> onValueChanged;

  bool horizontal = true;
  bool vertical = true;
  MovementType movement_type = MovementType::Elastic;
  float elasticity = 0.1f;  // seconds the spring back takes, about
  bool inertia = true;
  float deceleration_rate = 0.135f;  // the speed kept after one second
  float scroll_sensitivity = 20;     // canvas units per wheel step

  ScrollRect() = default;
  ScrollRect(const ScrollRect& other);

  RectLayout* content() const { return content_.get(); }
  void set_content(RectLayout* content);
  RectLayout* viewport() const { return viewport_.get(); }
  void set_viewport(RectLayout* viewport);
  Scrollbar* horizontal_scrollbar() const { return horizontal_bar_.get(); }
  void set_horizontal_scrollbar(Scrollbar* bar);
  Scrollbar* vertical_scrollbar() const { return vertical_bar_.get(); }
  void set_vertical_scrollbar(Scrollbar* bar);

  // Where the view is over the content: x from 0 (left edge) to 1 (right edge), y from 0
  // (bottom) to 1 (top), along axes on which the content is larger than the view.
  glm::vec2 normalized_position() const;
  void set_normalized_position(glm::vec2 position);
  glm::vec2 velocity() const { return velocity_; }
  void StopMovement() { velocity_ = glm::vec2(0.0f); }

  // The UI's drag and wheel events, at screen positions (pixels from the bottom-left).
  void HandleBeginDrag(glm::vec2 screen);
  void HandleDrag(glm::vec2 screen);
  void HandleEndDrag();
  // `delta` in wheel steps: y away from the user shows what is above.
  void HandleScroll(glm::vec2 delta);
  bool dragging() const { return dragging_; }

  // A press stops a glide; what was pressed (a button in the list) loses its press once the
  // pointer moves past the drag threshold and the drag begins here.
  void OnInitializePotentialDrag(PointerData&) override { StopMovement(); }
  // From where the press began, so the content stays under the finger past the threshold.
  void OnBeginDrag(PointerData& data) override { HandleBeginDrag(data.press_position); }
  void OnDrag(PointerData& data) override { HandleDrag(data.position); }
  void OnEndDrag(PointerData&) override { HandleEndDrag(); }
  void OnScroll(PointerData& data) override { HandleScroll(data.scroll_delta); }

 protected:
  void OnCloned() override;
  void OnEnable() override;
  void OnLateFrame() override;

 private:
  struct Rects {
    UiRect view;
    UiRect content;
    float scale = 1;
  };
  std::optional<Rects> Measure() const;
  // How far the content must move to be within its bounds (0 where it is).
  static glm::vec2 Offset(const Rects& rects, glm::vec2 move);
  // Moves the content by `move` canvas units on the enabled axes.
  void MoveContent(glm::vec2 move);
  void UpdateScrollbars();
  void Listen(Scrollbar* bar, int axis);
  void OnBarChanged(const Scrollbar& bar, int axis, float value);

  SubtreeRef<RectLayout> content_;
  SubtreeRef<RectLayout> viewport_;
  SubtreeRef<Scrollbar> horizontal_bar_;
  SubtreeRef<Scrollbar> vertical_bar_;
  bool dragging_ = false;
  glm::vec2 drag_start_pointer_{0.0f};
  glm::vec2 drag_start_content_{0.0f};
  glm::vec2 velocity_{0.0f};
  glm::vec2 previous_position_{0.0f};
  bool updating_bars_ = false;
};

}  // namespace engine
