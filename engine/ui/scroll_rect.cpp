#include "engine/ui/scroll_rect.h"

#include <algorithm>
#include <cmath>

#include "engine/transform.h"
#include "engine/ui/scrollbar.h"
#include "engine/ui/ui_geometry.h"
#include "engine/world.h"

namespace engine {
namespace {

// How far content pulled `overstretch` past its edge goes: less and less the further it is
// pulled, never more than the view's size.
float RubberDelta(float overstretch, float view_size) {
  if (!(view_size > 0)) return 0;
  return (1 - 1 / (std::abs(overstretch) * 0.55f / view_size + 1)) * view_size *
         (overstretch < 0 ? -1.0f : 1.0f);
}

}  // namespace

ScrollRect::ScrollRect(const ScrollRect& other)
    : Copyable<ScrollRect, Behaviour>(other),
      onValueChanged(other.onValueChanged),
      horizontal(other.horizontal),
      vertical(other.vertical),
      movement_type(other.movement_type),
      elasticity(other.elasticity),
      inertia(other.inertia),
      deceleration_rate(other.deceleration_rate),
      scroll_sensitivity(other.scroll_sensitivity),
      content_(other.content_),
      viewport_(other.viewport_),
      horizontal_bar_(other.horizontal_bar_),
      vertical_bar_(other.vertical_bar_) {
  content_.Capture(other);
  viewport_.Capture(other);
  horizontal_bar_.Capture(other);
  vertical_bar_.Capture(other);
}

void ScrollRect::OnCloned() {
  content_.Resolve(*this);
  viewport_.Resolve(*this);
  horizontal_bar_.Resolve(*this);
  vertical_bar_.Resolve(*this);
  // A copied bar does not carry the original's run-time listener.
  Listen(horizontal_bar_.get(), 0);
  Listen(vertical_bar_.get(), 1);
}

void ScrollRect::OnEnable() {
  UpdateScrollbars();
}

void ScrollRect::set_content(RectLayout* content) {
  content_ = content;
  UpdateScrollbars();
}

void ScrollRect::set_viewport(RectLayout* viewport) {
  viewport_ = viewport;
  UpdateScrollbars();
}

void ScrollRect::set_horizontal_scrollbar(Scrollbar* bar) {
  horizontal_bar_ = bar;
  Listen(bar, 0);
  UpdateScrollbars();
}

void ScrollRect::set_vertical_scrollbar(Scrollbar* bar) {
  vertical_bar_ = bar;
  Listen(bar, 1);
  UpdateScrollbars();
}

void ScrollRect::Listen(Scrollbar* bar, int axis) {
  if (!bar) return;
  bar->onValueChanged.AddListener([self = Ref<ScrollRect>(this), bar, axis](float value) {
    if (ScrollRect* scroll = self.get()) scroll->OnBarChanged(*bar, axis, value);
  });
}

void ScrollRect::OnBarChanged(const Scrollbar& bar, int axis, float value) {
  const Scrollbar* current = axis == 0 ? horizontal_bar_.get() : vertical_bar_.get();
  if (updating_bars_ || current != &bar) return;
  glm::vec2 position = normalized_position();
  position[axis] = value;
  set_normalized_position(position);
}

std::optional<ScrollRect::Rects> ScrollRect::Measure() const {
  RectLayout* content = content_.get();
  if (!content) return std::nullopt;
  const Transform& view = viewport_.get() ? viewport_->transform() : transform();
  const auto view_place = PlaceOnScreen(view);
  const auto content_place = PlaceOnScreen(content->transform());
  if (!view_place || !content_place) return std::nullopt;
  return Rects{view_place->rect, content_place->rect, view_place->scale_factor};
}

glm::vec2 ScrollRect::Offset(const Rects& rects, glm::vec2 move) {
  glm::vec2 offset(0.0f);
  for (int a = 0; a < 2; ++a) {
    const float content_min = rects.content.min[a] + move[a];
    const float content_max = rects.content.max[a] + move[a];
    const float view_min = rects.view.min[a], view_max = rects.view.max[a];
    if (content_max - content_min <= view_max - view_min) {
      // Content smaller than the view rests at its left or top edge.
      offset[a] = a == 0 ? view_min - content_min : view_max - content_max;
    } else if (content_min > view_min) {
      offset[a] = view_min - content_min;
    } else if (content_max < view_max) {
      offset[a] = view_max - content_max;
    }
  }
  return offset;
}

glm::vec2 ScrollRect::normalized_position() const {
  const auto rects = Measure();
  if (!rects) return {0, 0};
  glm::vec2 position(0, 1);
  for (int a = 0; a < 2; ++a) {
    const float excess = rects->content.size()[a] - rects->view.size()[a];
    if (excess > 0) position[a] = (rects->view.min[a] - rects->content.min[a]) / excess;
  }
  return position;
}

void ScrollRect::set_normalized_position(glm::vec2 position) {
  const auto rects = Measure();
  if (!rects) return;
  glm::vec2 move(0.0f);
  for (int a = 0; a < 2; ++a) {
    const float excess = rects->content.size()[a] - rects->view.size()[a];
    if (!(excess > 0) || std::isnan(position[a])) continue;
    const float share = std::clamp(position[a], 0.0f, 1.0f);
    move[a] = (rects->view.min[a] - share * excess) - rects->content.min[a];
  }
  StopMovement();
  MoveContent(move);
}

void ScrollRect::MoveContent(glm::vec2 move) {
  RectLayout* content = content_.get();
  if (!content) return;
  if (!horizontal) move.x = 0;
  if (!vertical) move.y = 0;
  if (move == glm::vec2(0.0f)) return;
  content->anchored_position += move;
  UpdateScrollbars();
  onValueChanged.Invoke(normalized_position());
}

void ScrollRect::UpdateScrollbars() {
  const auto rects = Measure();
  if (!rects) return;
  const glm::vec2 position = normalized_position();
  updating_bars_ = true;
  Scrollbar* bars[2] = {horizontal_bar_.get(), vertical_bar_.get()};
  for (int a = 0; a < 2; ++a) {
    if (!bars[a]) continue;
    const float content_size = rects->content.size()[a];
    bars[a]->set_size(content_size > 0 ? rects->view.size()[a] / content_size : 1);
    bars[a]->set_value_without_notify(position[a]);
  }
  updating_bars_ = false;
}

void ScrollRect::HandleBeginDrag(glm::vec2 screen) {
  const auto rects = Measure();
  if (!rects || !active_and_enabled()) return;
  dragging_ = true;
  drag_start_pointer_ = screen / rects->scale;
  drag_start_content_ = content_->anchored_position;
  previous_position_ = drag_start_content_;
  velocity_ = glm::vec2(0.0f);
}

void ScrollRect::HandleDrag(glm::vec2 screen) {
  if (!dragging_) return;
  const auto rects = Measure();
  if (!rects) return;
  const glm::vec2 current = content_->anchored_position;
  glm::vec2 target = drag_start_content_ + (screen / rects->scale - drag_start_pointer_);
  if (!horizontal) target.x = current.x;
  if (!vertical) target.y = current.y;
  const glm::vec2 offset = Offset(*rects, target - current);
  if (movement_type == MovementType::Clamped) target += offset;
  if (movement_type == MovementType::Elastic) {
    for (int a = 0; a < 2; ++a)
      if (offset[a] != 0) target[a] += offset[a] - RubberDelta(offset[a], rects->view.size()[a]);
  }
  MoveContent(target - current);
}

void ScrollRect::HandleEndDrag() {
  dragging_ = false;
}

void ScrollRect::HandleScroll(glm::vec2 delta) {
  const auto rects = Measure();
  if (!rects || !active_and_enabled() || std::isnan(delta.x) || std::isnan(delta.y)) return;
  // The wheel turned away from the user shows what is above: the content goes down.
  glm::vec2 move = -delta * scroll_sensitivity;
  if (!horizontal) move.x = 0;
  if (!vertical) move.y = 0;
  if (movement_type != MovementType::Unrestricted) move += Offset(*rects, move);
  StopMovement();
  MoveContent(move);
}

void ScrollRect::OnLateFrame() {
  RectLayout* content = content_.get();
  const auto rects = Measure();
  if (!content || !rects) return;
  const float dt = static_cast<float>(World::Get().clock().delta_time());
  if (!(dt > 0)) return;
  if (dragging_) {
    // The speed of the last frames, for the glide once released.
    if (inertia) {
      const glm::vec2 frame_velocity = (content->anchored_position - previous_position_) / dt;
      velocity_ = glm::mix(velocity_, frame_velocity, std::min(1.0f, dt * 10));
    }
    previous_position_ = content->anchored_position;
    return;
  }
  const glm::vec2 offset = Offset(*rects, glm::vec2(0.0f));
  glm::vec2 move(0.0f);
  for (int a = 0; a < 2; ++a) {
    if (movement_type == MovementType::Elastic && offset[a] != 0) {
      // Springs back, most of the way within `elasticity` seconds.
      const float share = 1 - std::exp(-dt * 4 / std::max(elasticity, 0.001f));
      move[a] = std::abs(offset[a]) < 0.5f ? offset[a] : offset[a] * share;
      velocity_[a] = 0;
    } else if (inertia && velocity_[a] != 0) {
      velocity_[a] *= std::pow(deceleration_rate, dt);
      if (std::abs(velocity_[a]) < 1) velocity_[a] = 0;
      move[a] = velocity_[a] * dt;
    } else {
      velocity_[a] = 0;
    }
  }
  if (movement_type == MovementType::Clamped) move += Offset(*rects, move);
  MoveContent(move);
  previous_position_ = content->anchored_position;
}

}  // namespace engine
