#pragma once

#include <glm/vec2.hpp>
#include <string>

#include "engine/input.h"

namespace engine {

// One event from outside the engine: the window's mouse, touch, keyboard and text input, or an
// injected one (tests, demos, the player's input file). Every event reaches Input, and through
// it the pointer events of colliders and the UI's event system, by Deliver alone, so injected
// input behaves exactly as real input does. Screen positions are pixels from the bottom-left.
struct InputEvent {
  enum class Kind {
    PointerDown,  // the button (or first finger) went down at `position`
    PointerMove,  // the pointer is at `position`
    PointerUp,    // the button went up at `position`
    Tap,          // down and up at `position` in the same frame
    Scroll,       // scrolled by `delta` (x to the right, y away from the user)
    KeyDown,
    KeyUp,
    Text,         // `text` typed (UTF-8)
    Composition,  // the input method composes `text` with the cursor at `cursor` characters
  };
  Kind kind = Kind::PointerMove;
  glm::vec2 position{0.0f};
  glm::vec2 delta{0.0f};
  Key key = Key::Escape;
  std::string text;
  int cursor = 0;

  static InputEvent Pointer(Kind kind, glm::vec2 position);
  static InputEvent ScrollBy(glm::vec2 delta);
  static InputEvent KeyChange(Key key, bool down);
  static InputEvent Typed(std::string text);
  static InputEvent Composing(std::string text, int cursor);
};

// Feeds the event to Input; it takes effect in the next frame.
void Deliver(const InputEvent& event);

// Injection for tests and demos, each one Deliver.
void InjectPointerDown(glm::vec2 position);
void InjectPointerMove(glm::vec2 position);
void InjectPointerUp(glm::vec2 position);
void InjectTap(glm::vec2 position);
void InjectScroll(glm::vec2 delta);
void InjectKey(Key key, bool down);
void InjectText(std::string text);
void InjectComposition(std::string text, int cursor);

}  // namespace engine
