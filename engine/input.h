#pragma once

#include <array>
#include <cstdint>
#include <glm/vec2.hpp>

namespace engine {

// The keys the shell listens to.
enum class Key { Escape, Home };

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

// Keys and the pointer (mouse or first touch) as the current frame sees them. The front end, or a
// test, feeds changes; the shell's components query. Screen positions are pixels with the origin
// at the bottom-left corner.
class Input {
 public:
  static Input& Get();

  void SetKey(Key key, bool down);
  void SetPointerPosition(glm::vec2 screen);
  void SetPointerButton(bool down);

  bool GetKey(Key key);
  // The key went down in the current frame.
  bool GetKeyDown(Key key);
  bool GetKeyUp(Key key);

  glm::vec2 pointer_position() const { return pointer_position_; }
  bool pointer_held();
  bool pointer_pressed();
  bool pointer_released();

  // Forgets every key and the pointer (a fresh start, for tests and scene resets).
  void Reset();

 private:
  static int64_t FrameNow();
  ButtonState& KeyState(Key key) { return keys_[static_cast<size_t>(key)]; }

  std::array<ButtonState, 2> keys_;
  ButtonState pointer_button_;
  glm::vec2 pointer_position_{0.0f};
};

}  // namespace engine
