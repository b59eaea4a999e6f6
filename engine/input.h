#pragma once

#include <array>
#include <cstdint>
#include <glm/vec2.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// The keys the shell listens to: Escape (also the phone's back key) and Home for the system-key
// rule; Enter, Escape and the arrows for the UI (submit, cancel, move); the rest for editing text.
enum class Key { Escape, Home, Enter, Tab, Backspace, Delete, Left, Right, Up, Down, Shift, End };
inline constexpr size_t kKeyCount = static_cast<size_t>(Key::End) + 1;

// The key's name as scripts and input files write it ("Escape", "Enter", "Left" …).
std::string_view KeyName(Key key);
std::optional<Key> ParseKey(std::string_view name);

// A button seen frame by frame: what is fed between frames takes effect in the next frame, and a
// press (or release) is reported only in the frame it took effect in. A press and a release fed
// before the same frame are both reported in that frame.
class ButtonState {
 public:
  // `frame_now` is the clock's frame count when the change arrives.
  void Set(bool down, int64_t frame_now);
  bool held(int64_t frame_now);
  bool pressed(int64_t frame_now);
  bool released(int64_t frame_now);

 private:
  struct Record {
    int64_t frame;
    bool held = false;
    bool pressed = false;
    bool released = false;
  };
  static constexpr int64_t kNoFrame = INT64_MAX;
  // Makes `current_` the record of the latest frame that has begun.
  void Advance(int64_t frame_now);

  Record current_{-1};
  Record next_{kNoFrame};
};

// A value fed between frames that takes effect in the next frame and is seen in that frame only
// (text typed, scrolling) or from then on (the text being composed).
template <class T>
class FrameSlot {
 public:
  // Whether a new frame's value starts from the last one (true) or from empty.
  explicit FrameSlot(bool carries) : carries_(carries) {}
  // The value the next frame will see, for the feeder to change.
  T& Next(int64_t frame_now) {
    Advance(frame_now);
    if (next_.frame == kNoFrame) next_ = Record{frame_now + 1, carries_ ? current_.value : T{}};
    return next_.value;
  }
  // The value in effect now; empty when it does not carry and was not fed for this frame.
  const T& Current(int64_t frame_now) {
    Advance(frame_now);
    if (!carries_ && current_.frame != frame_now) return empty_;
    return current_.value;
  }
  // Fed for the current frame.
  bool Changed(int64_t frame_now) {
    Advance(frame_now);
    return current_.frame == frame_now;
  }

 private:
  struct Record {
    int64_t frame;
    T value{};
  };
  static constexpr int64_t kNoFrame = INT64_MAX;
  void Advance(int64_t frame_now) {
    if (next_.frame > frame_now) return;
    current_ = std::move(next_);
    next_ = Record{kNoFrame};
  }

  bool carries_;
  Record current_{-1};
  Record next_{kNoFrame};
  T empty_{};
};

// The text an input method is composing, before it is committed as typed text.
struct Composition {
  std::string text;  // UTF-8; empty when nothing is being composed
  int cursor = 0;    // in characters from the start of `text`
  bool operator==(const Composition&) const = default;
};

// Keys, text and the pointer (mouse or first touch) as the current frame sees them. The front end,
// or a test, feeds changes; the shell's components query. Screen positions are pixels with the
// origin at the bottom-left corner.
class Input {
 public:
  static Input& Get();

  void SetKey(Key key, bool down);
  void SetPointerPosition(glm::vec2 screen);
  void SetPointerButton(bool down);
  // Text typed (UTF-8), appended to what the next frame sees.
  void AddText(std::string_view text);
  void SetComposition(Composition composition);
  // Scrolling (x to the right, y away from the user), added to what the next frame sees.
  void AddScroll(glm::vec2 delta);

  bool GetKey(Key key);
  // The key went down in the current frame.
  bool GetKeyDown(Key key);
  bool GetKeyUp(Key key);

  glm::vec2 pointer_position() const { return pointer_position_; }
  bool pointer_held();
  bool pointer_pressed();
  bool pointer_released();

  // The text typed for the current frame (empty when none).
  const std::string& text();
  const Composition& composition();
  // The composition was fed for the current frame.
  bool composition_changed();
  glm::vec2 scroll_delta();

  // Forgets every key and the pointer (a fresh start, for tests and scene resets).
  void Reset();

 private:
  static int64_t FrameNow();
  ButtonState& KeyState(Key key) { return keys_[static_cast<size_t>(key)]; }

  std::array<ButtonState, kKeyCount> keys_;
  ButtonState pointer_button_;
  glm::vec2 pointer_position_{0.0f};
  FrameSlot<std::string> text_{false};
  FrameSlot<Composition> composition_{true};
  FrameSlot<glm::vec2> scroll_{false};
};

}  // namespace engine
