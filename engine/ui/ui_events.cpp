#include "engine/ui/ui_events.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include "engine/device.h"
#include "engine/input.h"
#include "engine/physics/camera.h"
#include "engine/physics/collider.h"
#include "engine/physics/listeners.h"
#include "engine/physics/physics.h"
#include "engine/render/canvas_renderer.h"
#include "engine/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_layout.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/ui_geometry.h"
#include "engine/world.h"

namespace engine {
namespace {

// Two presses on the same object within this time count as one more click in a row.
constexpr double kClickInterval = 0.3;

bool Contains(const UiRect& rect, glm::vec2 point) {
  return point.x >= rect.min.x && point.x <= rect.max.x && point.y >= rect.min.y &&
         point.y <= rect.max.y;
}

// The last hit target over `point` in drawing order (depth first, later siblings on top), laid
// out as the canvas renderer lays it out.
void FindTopTarget(Transform& node, const UiRect& rect, glm::vec2 point, SceneObject*& top) {
  SceneObject& object = *node.scene_object();
  for (auto& component : object.components())
    if (auto* graphic = dynamic_cast<Graphic*>(component.get());
        graphic && graphic->enabled && graphic->raycast_target && Contains(rect, point))
      top = &object;
  // What a mask cuts off is not drawn, so it is not hit either.
  if (const auto* mask = object.GetComponent<RectMask>();
      mask && mask->enabled && !Contains(rect, point))
    return;
  for (Transform* child : node.children()) {
    if (!child->scene_object()->active_self()) continue;
    const auto* layout = child->scene_object()->GetComponent<RectLayout>();
    const UiRect child_rect = layout ? layout->Place(rect) : rect;
    // The point in the child's own units, before its transform moved it.
    const glm::mat3 placement = ElementPlacement(*child, PivotIn(*child, child_rect));
    glm::vec2 child_point = point;
    if (placement != glm::mat3(1.0f)) {
      if (glm::determinant(placement) == 0.0f) continue;  // edge on: nothing to hit
      child_point = glm::vec2(glm::inverse(placement) * glm::vec3(point, 1.0f));
    }
    FindTopTarget(*child, child_rect, child_point, top);
  }
}

// The canvas's top-most target at `local` pixels of an area of `size` pixels it fills.
SceneObject* RaycastCanvas(Canvas& canvas, glm::vec2 local, glm::vec2 size) {
  if (local.x < 0 || local.y < 0 || local.x > size.x || local.y > size.y) return nullptr;
  const auto* scaler = canvas.scene_object()->GetComponent<CanvasScaler>();
  const float scale = scaler ? scaler->ScaleFactor(size) : 1.0f;
  SceneObject* top = nullptr;
  FindTopTarget(canvas.transform(), {{0, 0}, size / scale}, local / scale, top);
  return top;
}

bool DrawnAsOverlay(const Canvas& canvas) {
  return canvas.mode == Canvas::Mode::ScreenOverlay || !canvas.camera;
}

// Canvases from the one drawn last (on top) to the first.
std::vector<Canvas*> TopFirst(std::vector<Canvas*> canvases) {
  std::stable_sort(canvases.begin(), canvases.end(), [](const Canvas* a, const Canvas* b) {
    return a->sorting_order < b->sorting_order;
  });
  std::reverse(canvases.begin(), canvases.end());
  return canvases;
}

// The nearest object from `from` up its parents with a component of kind Handler that can hear
// events.
template <class Handler>
SceneObject* FindHandler(SceneObject* from) {
  for (SceneObject* object = from; object;) {
    for (const auto& component : object->components())
      if (dynamic_cast<Handler*>(component.get()) && CanHearEvents(*component)) return object;
    Transform* parent = object->transform().parent();
    object = parent ? parent->scene_object() : nullptr;
  }
  return nullptr;
}

template <class Handler, class Data>
void Send(SceneObject* object, void (Handler::*method)(Data&), Data& data, const char* hook) {
  NotifyListeners<Handler>(object, hook, [&](Handler& handler) { (handler.*method)(data); });
}

// Sends to the nearest handler up from `from`; returns the object that took it.
template <class Handler, class Data>
SceneObject* SendUp(SceneObject* from, void (Handler::*method)(Data&), Data& data,
                    const char* hook) {
  SceneObject* target = FindHandler<Handler>(from);
  Send(target, method, data, hook);
  return target;
}

std::vector<Ref<SceneObject>> ChainUp(SceneObject* from) {
  std::vector<Ref<SceneObject>> chain;
  for (SceneObject* object = from; object;) {
    chain.emplace_back(object);
    Transform* parent = object->transform().parent();
    object = parent ? parent->scene_object() : nullptr;
  }
  return chain;
}

bool InChain(const std::vector<Ref<SceneObject>>& chain, SceneObject* object) {
  return std::any_of(chain.begin(), chain.end(),
                     [&](const Ref<SceneObject>& r) { return r.get() == object; });
}

}  // namespace

UiEvents& UiEvents::Get() {
  static UiEvents events;
  return events;
}

void UiEvents::Reset() {
  *this = UiEvents();
}

UiHit UiEvents::Raycast(glm::vec2 screen) {
  const auto canvases = CanvasRenderer::RootCanvases();
  std::vector<Canvas*> overlays;
  std::copy_if(canvases.begin(), canvases.end(), std::back_inserter(overlays),
               [](const Canvas* c) { return DrawnAsOverlay(*c); });
  const Device& device = Device::Get();
  const glm::vec2 screen_size(device.screen_width(), device.screen_height());
  for (Canvas* canvas : TopFirst(overlays))
    if (SceneObject* hit = RaycastCanvas(*canvas, screen, screen_size)) return {hit, nullptr};

  for (Camera* camera : Camera::AllCameras()) {
    if (camera->target_texture || !camera->ContainsScreenPoint(screen)) continue;
    // A camera draws its canvases over what it sees.
    std::vector<Canvas*> own;
    std::copy_if(canvases.begin(), canvases.end(), std::back_inserter(own),
                 [&](const Canvas* c) { return !DrawnAsOverlay(*c) && c->camera.get() == camera; });
    const ViewportRect box = camera->pixel_rect();
    for (Canvas* canvas : TopFirst(own))
      if (SceneObject* hit = RaycastCanvas(*canvas, screen - glm::vec2(box.x, box.y),
                                           glm::vec2(box.width, box.height)))
        return {hit, camera};
    const auto hits = Physics::Get().RaycastFromScreen(*camera, screen);
    if (!hits.empty()) return {hits.front().collider->scene_object(), camera};
  }
  return {};
}

void UiEvents::SetSelected(SceneObject* object) {
  if (selected_.get() == object) return;
  SelectionData data{selected_};
  if (SceneObject* old = selected_.get()) {
    selected_ = nullptr;
    Send(old, &DeselectHandler::OnDeselect, data, "deselect");
  }
  selected_ = Ref<SceneObject>(object);
  data.selected = selected_;
  Send(object, &SelectHandler::OnSelect, data, "select");
}

void UiEvents::RunFrame() {
  const int64_t frame = World::Get().clock().frame_count();
  if (frame == last_frame_) return;
  last_frame_ = frame;

  Input& input = Input::Get();
  const glm::vec2 position = input.pointer_position();
  pointer_.delta = has_last_position_ ? position - last_position_ : glm::vec2(0.0f);
  pointer_.position = position;
  last_position_ = position;
  has_last_position_ = true;
  pointer_.scroll_delta = input.scroll_delta();

  const UiHit hit = Raycast(position);
  pointer_.hit = Ref<SceneObject>(hit.object);
  pointer_.camera = Ref<Camera>(hit.camera);

  UpdateHover(hit.object);
  const bool pressed = input.pointer_pressed();
  const bool released = input.pointer_released();
  if (pressed) Press(hit.object);
  if (input.pointer_held() || released) Drag();
  if (released) Release(hit.object);
  if (pointer_.scroll_delta != glm::vec2(0.0f))
    SendUp(hit.object, &ScrollHandler::OnScroll, pointer_, "scroll");
  SendSelectionEvents();
}

void UiEvents::UpdateHover(SceneObject* hit) {
  if (!hovered_.empty() && hovered_.front().get() == hit) return;
  auto chain = ChainUp(hit);
  const auto old = std::move(hovered_);
  hovered_ = chain;
  for (const auto& object : old)
    if (object && !InChain(chain, object.get()))
      Send(object.get(), &PointerExitHandler::OnPointerExit, pointer_, "pointer exit");
  for (const auto& object : chain)
    if (object && !InChain(old, object.get()))
      Send(object.get(), &PointerEnterHandler::OnPointerEnter, pointer_, "pointer enter");
}

void UiEvents::Press(SceneObject* hit) {
  pointer_.press_position = pointer_.position;
  pointer_.delta = glm::vec2(0.0f);
  pointer_.eligible_for_click = true;
  pointer_.use_drag_threshold = true;
  pointer_.dragging = false;
  pointer_.pressed_hit = Ref<SceneObject>(hit);

  SetSelected(FindHandler<SelectHandler>(hit));

  SceneObject* pressed = SendUp(hit, &PointerDownHandler::OnPointerDown, pointer_, "pointer down");
  if (!pressed) pressed = FindHandler<PointerClickHandler>(hit);
  const double now = World::Get().clock().time();
  if (pressed && pressed == last_clicked_.get() && now - pointer_.click_time < kClickInterval)
    ++pointer_.click_count;
  else
    pointer_.click_count = 1;
  pointer_.pressed = Ref<SceneObject>(pressed);

  pointer_.dragged = Ref<SceneObject>(FindHandler<DragHandler>(hit));
  Send(pointer_.dragged.get(), &InitializePotentialDragHandler::OnInitializePotentialDrag, pointer_,
       "initialize potential drag");
}

void UiEvents::Drag() {
  SceneObject* dragged = pointer_.dragged.get();
  if (!dragged) return;
  if (!pointer_.dragging) {
    const float moved = glm::length(pointer_.position - pointer_.press_position);
    if (moved == 0 || (pointer_.use_drag_threshold && moved < drag_threshold_)) return;
    Send(dragged, &BeginDragHandler::OnBeginDrag, pointer_, "begin drag");
    pointer_.dragging = true;
    pointer_.eligible_for_click = false;
    // A drag that another object took ends that object's press.
    if (SceneObject* pressed = pointer_.pressed.get(); pressed && pressed != dragged) {
      Send(pressed, &PointerUpHandler::OnPointerUp, pointer_, "pointer up");
      pointer_.pressed = nullptr;
    }
  }
  if (pointer_.delta != glm::vec2(0.0f)) Send(dragged, &DragHandler::OnDrag, pointer_, "drag");
}

void UiEvents::Release(SceneObject* hit) {
  if (SceneObject* pressed = pointer_.pressed.get()) {
    Send(pressed, &PointerUpHandler::OnPointerUp, pointer_, "pointer up");
    if (pointer_.eligible_for_click && FindHandler<PointerClickHandler>(hit) == pressed) {
      pointer_.click_time = World::Get().clock().time();
      last_clicked_ = pointer_.pressed;
      Send(pressed, &PointerClickHandler::OnPointerClick, pointer_, "pointer click");
    }
  }
  if (pointer_.dragging) {
    SendUp(hit, &DropHandler::OnDrop, pointer_, "drop");
    Send(pointer_.dragged.get(), &EndDragHandler::OnEndDrag, pointer_, "end drag");
  }
  pointer_.eligible_for_click = false;
  pointer_.dragging = false;
  pointer_.pressed = nullptr;
  pointer_.dragged = nullptr;
}

void UiEvents::SendSelectionEvents() {
  SceneObject* selected = selected_.get();
  if (!selected) return;
  Input& input = Input::Get();
  SelectionData data{selected_};
  Send(selected, &UpdateSelectedHandler::OnUpdateSelected, data, "update selected");
  if (const std::string& text = input.text(); !text.empty())
    NotifyListeners<TextInputHandler>(selected, "text input",
                                      [&](TextInputHandler& h) { h.OnTextInput(text); });
  if (input.composition_changed()) {
    const Composition& composing = input.composition();
    NotifyListeners<TextInputHandler>(selected, "composition", [&](TextInputHandler& h) {
      h.OnComposition(composing.text, composing.cursor);
    });
  }
  static constexpr std::pair<Key, MoveData::Direction> kMoves[] = {
      {Key::Left, MoveData::Direction::Left},
      {Key::Right, MoveData::Direction::Right},
      {Key::Up, MoveData::Direction::Up},
      {Key::Down, MoveData::Direction::Down}};
  for (const auto& [key, direction] : kMoves) {
    if (!input.GetKeyDown(key)) continue;
    MoveData move;
    move.selected = selected_;
    move.direction = direction;
    Send(selected, &MoveHandler::OnMove, move, "move");
  }
  if (input.GetKeyDown(Key::Enter)) Send(selected, &SubmitHandler::OnSubmit, data, "submit");
  if (input.GetKeyDown(Key::Escape)) Send(selected, &CancelHandler::OnCancel, data, "cancel");
}

}  // namespace engine
