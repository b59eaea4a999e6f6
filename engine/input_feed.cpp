#include "engine/input_feed.h"

#include <utility>

namespace engine {

InputEvent InputEvent::Pointer(Kind kind, glm::vec2 position) {
  InputEvent event;
  event.kind = kind;
  event.position = position;
  return event;
}

InputEvent InputEvent::ScrollBy(glm::vec2 delta) {
  InputEvent event;
  event.kind = Kind::Scroll;
  event.delta = delta;
  return event;
}

InputEvent InputEvent::KeyChange(Key key, bool down) {
  InputEvent event;
  event.kind = down ? Kind::KeyDown : Kind::KeyUp;
  event.key = key;
  return event;
}

InputEvent InputEvent::Typed(std::string text) {
  InputEvent event;
  event.kind = Kind::Text;
  event.text = std::move(text);
  return event;
}

InputEvent InputEvent::Composing(std::string text, int cursor) {
  InputEvent event;
  event.kind = Kind::Composition;
  event.text = std::move(text);
  event.cursor = cursor;
  return event;
}

void Deliver(const InputEvent& event) {
  Input& input = Input::Get();
  switch (event.kind) {
    case InputEvent::Kind::PointerDown:
      input.SetPointerPosition(event.position);
      input.SetPointerButton(true);
      break;
    case InputEvent::Kind::PointerMove:
      input.SetPointerPosition(event.position);
      break;
    case InputEvent::Kind::PointerUp:
      input.SetPointerPosition(event.position);
      input.SetPointerButton(false);
      break;
    case InputEvent::Kind::Tap:
      input.SetPointerPosition(event.position);
      input.SetPointerButton(true);
      input.SetPointerButton(false);
      break;
    case InputEvent::Kind::Scroll:
      input.AddScroll(event.delta);
      break;
    case InputEvent::Kind::KeyDown:
    case InputEvent::Kind::KeyUp:
      input.SetKey(event.key, event.kind == InputEvent::Kind::KeyDown);
      break;
    case InputEvent::Kind::Text:
      input.AddText(event.text);
      break;
    case InputEvent::Kind::Composition:
      input.SetComposition({event.text, event.cursor});
      break;
  }
}

void InjectPointerDown(glm::vec2 position) {
  Deliver(InputEvent::Pointer(InputEvent::Kind::PointerDown, position));
}

void InjectPointerMove(glm::vec2 position) {
  Deliver(InputEvent::Pointer(InputEvent::Kind::PointerMove, position));
}

void InjectPointerUp(glm::vec2 position) {
  Deliver(InputEvent::Pointer(InputEvent::Kind::PointerUp, position));
}

void InjectTap(glm::vec2 position) {
  Deliver(InputEvent::Pointer(InputEvent::Kind::Tap, position));
}

void InjectScroll(glm::vec2 delta) {
  Deliver(InputEvent::ScrollBy(delta));
}

void InjectKey(Key key, bool down) {
  Deliver(InputEvent::KeyChange(key, down));
}

void InjectText(std::string text) {
  Deliver(InputEvent::Typed(std::move(text)));
}

void InjectComposition(std::string text, int cursor) {
  Deliver(InputEvent::Composing(std::move(text), cursor));
}

}  // namespace engine
