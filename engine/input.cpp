#include "engine/input.h"

#include "engine/world.h"

namespace engine {
namespace {

constexpr std::array<std::string_view, kKeyCount> kKeyNames = {
    "Escape", "Home",  "Enter", "Tab",  "Backspace", "Delete",
    "Left",   "Right", "Up",    "Down", "Shift",     "End"};

}  // namespace

std::string_view KeyName(Key key) {
  return kKeyNames[static_cast<size_t>(key)];
}

std::optional<Key> ParseKey(std::string_view name) {
  for (size_t i = 0; i < kKeyCount; ++i)
    if (kKeyNames[i] == name) return static_cast<Key>(i);
  return std::nullopt;
}

void ButtonState::Advance(int64_t frame_now) {
  // A change fed in frame 5 waits for frame 6. An empty pending record has the largest frame
  // number, so it also stops here.
  if (next_.frame > frame_now) return;
  current_ = next_;
  next_ = Record{kNoFrame};
}

void ButtonState::Set(bool down, int64_t frame_now) {
  Advance(frame_now);
  if (next_.frame == kNoFrame) next_ = Record{frame_now + 1, current_.held};
  // Edges are judged against the pending state, so a repeated down adds no press, while down then
  // up leaves both edges set and held false.
  if (down && !next_.held) next_.pressed = true;
  if (!down && next_.held) next_.released = true;
  next_.held = down;
}

bool ButtonState::held(int64_t frame_now) {
  Advance(frame_now);
  return current_.held;
}

bool ButtonState::pressed(int64_t frame_now) {
  Advance(frame_now);
  // The record outlives its frame to keep `held`, so the frame must match for an edge to count.
  return current_.frame == frame_now && current_.pressed;
}

bool ButtonState::released(int64_t frame_now) {
  Advance(frame_now);
  return current_.frame == frame_now && current_.released;
}

Input& Input::Get() {
  static Input input;
  return input;
}

int64_t Input::FrameNow() {
  return World::Get().clock().frame_count();
}

void Input::SetKey(Key key, bool down) {
  KeyState(key).Set(down, FrameNow());
}

void Input::SetPointerPosition(glm::vec2 screen) {
  pointer_position_ = screen;
}

void Input::SetPointerButton(bool down) {
  pointer_button_.Set(down, FrameNow());
}

void Input::AddText(std::string_view text) {
  text_.Next(FrameNow()) += text;
}

void Input::SetComposition(Composition composition) {
  composition_.Next(FrameNow()) = std::move(composition);
}

void Input::AddScroll(glm::vec2 delta) {
  scroll_.Next(FrameNow()) += delta;
}

const std::string& Input::text() {
  return text_.Current(FrameNow());
}

const Composition& Input::composition() {
  return composition_.Current(FrameNow());
}

bool Input::composition_changed() {
  return composition_.Changed(FrameNow());
}

glm::vec2 Input::scroll_delta() {
  return scroll_.Current(FrameNow());
}

bool Input::GetKey(Key key) {
  return KeyState(key).held(FrameNow());
}

bool Input::GetKeyDown(Key key) {
  return KeyState(key).pressed(FrameNow());
}

bool Input::GetKeyUp(Key key) {
  return KeyState(key).released(FrameNow());
}

bool Input::pointer_held() {
  return pointer_button_.held(FrameNow());
}

bool Input::pointer_pressed() {
  return pointer_button_.pressed(FrameNow());
}

bool Input::pointer_released() {
  return pointer_button_.released(FrameNow());
}

void Input::Reset() {
  *this = Input();
}

}  // namespace engine
