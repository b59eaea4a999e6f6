#pragma once

#include <glm/vec2.hpp>
#include <string>

#include "engine/object.h"
#include "engine/scene_object.h"

namespace engine {

class Camera;

// What the UI's event system tells a handler about the pointer (the mouse, or the first finger
// of a touch). Screen positions are pixels with the origin at the bottom-left corner.
struct PointerData {
  enum class Button { Primary };

  glm::vec2 position{0.0f};
  glm::vec2 delta{0.0f};           // since the previous frame
  glm::vec2 press_position{0.0f};  // where the current (or last) press began
  glm::vec2 scroll_delta{0.0f};    // this frame's scrolling: x to the right, y away from the user
  Button button = Button::Primary;

  // The object the raycast found under the pointer this frame (a graphic's or a collider's).
  Ref<SceneObject> hit;
  // The camera the hit was found through; empty for a screen overlay canvas.
  Ref<Camera> camera;
  // The object that took the press (its press handler, else its click handler), empty when the
  // pointer is not held or the press went to nothing.
  Ref<SceneObject> pressed;
  // The object hit when the press began, whether or not it handles anything.
  Ref<SceneObject> pressed_hit;
  // The object that takes this press's drag (the nearest drag handler up from the press).
  Ref<SceneObject> dragged;

  bool dragging = false;
  // Still a click when released over `pressed`: cleared once a drag begins.
  bool eligible_for_click = false;
  // A potential-drag handler may clear it to have dragging begin at the first move.
  bool use_drag_threshold = true;
  // Clicks in a row on the same object, each press within a short time of the click before.
  int click_count = 0;
  double click_time = -1;  // engine clock time of the last click
};

// What the selection events carry: the selected object when the event was raised.
struct SelectionData {
  Ref<SceneObject> selected;
};

// A navigation key on the selected object.
struct MoveData : SelectionData {
  enum class Direction { Left, Right, Up, Down };
  Direction direction = Direction::Left;
};

// Handler interfaces. A component implements the ones it wants; the event system calls them
// while the component can hear events (alive, enabled, on an active object). Pointer events go
// to the nearest object from the hit object up its parents that has a handler of that kind;
// selection, move, submit, cancel and text go to the selected object.
class PointerEnterHandler {
 public:
  virtual ~PointerEnterHandler() = default;
  // The pointer came over the object or one of its children.
  virtual void OnPointerEnter(PointerData& data) = 0;
};

class PointerExitHandler {
 public:
  virtual ~PointerExitHandler() = default;
  // The pointer left the object and all its children.
  virtual void OnPointerExit(PointerData& data) = 0;
};

class PointerDownHandler {
 public:
  virtual ~PointerDownHandler() = default;
  virtual void OnPointerDown(PointerData& data) = 0;
};

class PointerUpHandler {
 public:
  virtual ~PointerUpHandler() = default;
  // The press this object took ended, wherever the pointer is (or a drag took the press over).
  virtual void OnPointerUp(PointerData& data) = 0;
};

class PointerClickHandler {
 public:
  virtual ~PointerClickHandler() = default;
  // Pressed and released over this object, with no drag in between.
  virtual void OnPointerClick(PointerData& data) = 0;
};

class InitializePotentialDragHandler {
 public:
  virtual ~InitializePotentialDragHandler() = default;
  // A press landed on this drag handler: a drag may follow.
  virtual void OnInitializePotentialDrag(PointerData& data) = 0;
};

class BeginDragHandler {
 public:
  virtual ~BeginDragHandler() = default;
  virtual void OnBeginDrag(PointerData& data) = 0;
};

class DragHandler {
 public:
  virtual ~DragHandler() = default;
  // The pointer moved while this object is being dragged.
  virtual void OnDrag(PointerData& data) = 0;
};

class EndDragHandler {
 public:
  virtual ~EndDragHandler() = default;
  virtual void OnEndDrag(PointerData& data) = 0;
};

class DropHandler {
 public:
  virtual ~DropHandler() = default;
  // A drag ended over this object; `data.dragged` is what was dragged.
  virtual void OnDrop(PointerData& data) = 0;
};

class ScrollHandler {
 public:
  virtual ~ScrollHandler() = default;
  virtual void OnScroll(PointerData& data) = 0;
};

class SelectHandler {
 public:
  virtual ~SelectHandler() = default;
  virtual void OnSelect(SelectionData& data) = 0;
};

class DeselectHandler {
 public:
  virtual ~DeselectHandler() = default;
  virtual void OnDeselect(SelectionData& data) = 0;
};

class UpdateSelectedHandler {
 public:
  virtual ~UpdateSelectedHandler() = default;
  // Every frame while the object is selected (an input field reads its editing keys here).
  virtual void OnUpdateSelected(SelectionData& data) = 0;
};

class MoveHandler {
 public:
  virtual ~MoveHandler() = default;
  virtual void OnMove(MoveData& data) = 0;
};

class SubmitHandler {
 public:
  virtual ~SubmitHandler() = default;
  // The Enter key went down while the object is selected.
  virtual void OnSubmit(SelectionData& data) = 0;
};

class CancelHandler {
 public:
  virtual ~CancelHandler() = default;
  // The Escape key went down while the object is selected.
  virtual void OnCancel(SelectionData& data) = 0;
};

class TextInputHandler {
 public:
  virtual ~TextInputHandler() = default;
  // Text typed (or committed by an input method) this frame, UTF-8, while the object is selected.
  virtual void OnTextInput(const std::string& text) = 0;
  // The input method's text being composed changed: `text` (UTF-8; empty when composing ended)
  // with the cursor at `cursor` characters into it. It is not yet typed text.
  virtual void OnComposition(const std::string& text, int cursor) = 0;
};

}  // namespace engine
