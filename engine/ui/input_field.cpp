#include "engine/ui/input_field.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "engine/input.h"
#include "engine/render/draw_list.h"
#include "engine/render/material.h"
#include "engine/render/text/text_layout.h"
#include "engine/render/text/utf8.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/ui/rect_layout.h"
#include "engine/ui/text_label.h"
#include "engine/ui/ui_events.h"
#include "engine/ui/ui_geometry.h"
#include "engine/world.h"

namespace engine {
namespace {

using ContentType = InputField::ContentType;

std::u32string Decode(std::string_view utf8) {
  std::u32string out;
  for (std::size_t at = 0; at < utf8.size();) {
    const auto [code, length] = DecodeUtf8(utf8, at);
    out += code;
    at += static_cast<std::size_t>(length);
  }
  return out;
}

std::string Encode(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) AppendUtf8(out, c);
  return out;
}

bool IsAsciiLetter(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}
bool IsDigit(char32_t c) {
  return c >= U'0' && c <= U'9';
}

// The character as it goes into `text` at `at` under the content type, or nothing when it may
// not go there.
std::optional<char32_t> Validate(ContentType type, const std::u32string& text, std::size_t at,
                                 char32_t c) {
  if (c < 0x20 || c == 0x7F || c == U'\uFFFD') return std::nullopt;  // one line, valid text
  const char32_t before = at > 0 ? text[at - 1] : 0;
  const bool has = [&] { return text.find(c) != std::u32string::npos; }();
  switch (type) {
    case ContentType::Standard:
    case ContentType::Password:
      return c;
    case ContentType::IntegerNumber:
    case ContentType::DecimalNumber:
      if (IsDigit(c)) {
        // Nothing goes in front of the minus.
        if (at == 0 && !text.empty() && text[0] == U'-') return std::nullopt;
        return c;
      }
      if (c == U'-' && at == 0 && !has) return c;
      if (c == U'.' && type == ContentType::DecimalNumber && !has &&
          !(at == 0 && !text.empty() && text[0] == U'-'))
        return c;
      return std::nullopt;
    case ContentType::Alphanumeric:
      if (IsAsciiLetter(c) || IsDigit(c)) return c;
      return std::nullopt;
    case ContentType::Name: {
      const char32_t after = at < text.size() ? text[at] : 0;
      if (c == U' ' || c == U'\'') {
        if (at == 0 || before == U' ' || before == U'\'' || after == U' ' || after == U'\'')
          return std::nullopt;
        return c;
      }
      // Letters of any script; ASCII ones start each word upper case.
      if (IsDigit(c) || (c < 0x80 && !IsAsciiLetter(c)) || c == U'\u3000') return std::nullopt;
      const bool word_start = at == 0 || before == U' ';
      if (c >= U'a' && c <= U'z' && word_start) return c - U'a' + U'A';
      if (c >= U'A' && c <= U'Z' && !word_start) return c - U'A' + U'a';
      return c;
    }
    case ContentType::EmailAddress: {
      static constexpr std::u32string_view kAllowed = U"!#$%&'*+-/=?^_`{|}~";
      if (IsAsciiLetter(c) || IsDigit(c) || kAllowed.find(c) != std::u32string_view::npos) return c;
      if (c == U'@' && !has) return c;
      if (c == U'.' && before != U'.' && (at >= text.size() || text[at] != U'.')) return c;
      return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace

InputField::InputField(const InputField& other)
    : Copyable<InputField, Selectable>(other),
      onValueChanged(other.onValueChanged),
      onEndEdit(other.onEndEdit),
      caret_color(other.caret_color),
      selection_color(other.selection_color),
      caret_width(other.caret_width),
      caret_blink_period(other.caret_blink_period),
      text_(other.text_),
      text_utf8_(other.text_utf8_),
      character_limit_(other.character_limit_),
      content_type_(other.content_type_),
      text_component_(other.text_component_),
      placeholder_(other.placeholder_) {
  text_component_.Capture(other);
  placeholder_.Capture(other);
}

void InputField::OnCreate() {
  AttachCaret();
  Refresh();
}

void InputField::OnCloned() {
  Selectable::OnCloned();
  text_component_.Resolve(*this);
  placeholder_.Resolve(*this);
  AttachCaret();
  Refresh();
}

void InputField::OnDisable() {
  DeactivateInputField();
  Selectable::OnDisable();
}

std::u32string InputField::Filtered(const std::string& text) const {
  std::u32string kept;
  for (char32_t c : Decode(text)) {
    if (character_limit_ > 0 && static_cast<int>(kept.size()) >= character_limit_) break;
    if (auto accepted = Validate(content_type_, kept, kept.size(), c)) kept += *accepted;
  }
  return kept;
}

void InputField::set_text(const std::string& text) {
  Commit(Filtered(text), std::numeric_limits<int>::max(), true);
}

void InputField::set_text_without_notify(const std::string& text) {
  Commit(Filtered(text), std::numeric_limits<int>::max(), false);
}

void InputField::set_character_limit(int limit) {
  character_limit_ = std::max(limit, 0);
  if (character_limit_ > 0 && static_cast<int>(text_.size()) > character_limit_)
    Commit(text_.substr(0, static_cast<std::size_t>(character_limit_)), caret_, true);
}

void InputField::set_content_type(ContentType type) {
  content_type_ = type;
  set_text(text_utf8_);
}

void InputField::set_text_component(TextLabel* label) {
  text_component_ = label;
  AttachCaret();
  Refresh();
}

void InputField::set_placeholder(Graphic* placeholder) {
  placeholder_ = placeholder;
  Refresh();
}

void InputField::ActivateInputField() {
  if (focused_ || !usable()) return;
  focused_ = true;
  MoveCaret(static_cast<int>(text_.size()), false);
}

void InputField::DeactivateInputField() {
  if (!focused_) return;
  focused_ = false;
  composition_.clear();
  composition_cursor_ = 0;
  anchor_ = caret_;
  Refresh();
  onEndEdit.Invoke(text_utf8_);
}

void InputField::set_caret_position(int position) {
  MoveCaret(position, false);
}

void InputField::SelectAll() {
  anchor_ = 0;
  caret_ = static_cast<int>(text_.size());
  caret_moved_at_ = World::Get().clock().time();
  Refresh();
}

std::string InputField::selected_text() const {
  const int from = std::min(caret_, anchor_), to = std::max(caret_, anchor_);
  return Encode(std::u32string_view(text_).substr(static_cast<std::size_t>(from),
                                                  static_cast<std::size_t>(to - from)));
}

void InputField::InsertText(const std::string& utf8) {
  if (!focused_) return;
  ReplaceSelection(Decode(utf8));
}

void InputField::ReplaceSelection(const std::u32string& insert) {
  const std::size_t from = static_cast<std::size_t>(std::min(caret_, anchor_));
  const std::size_t to = static_cast<std::size_t>(std::max(caret_, anchor_));
  std::u32string text = text_.substr(0, from) + text_.substr(to);
  std::size_t at = from;
  for (char32_t c : insert) {
    if (character_limit_ > 0 && static_cast<int>(text.size()) >= character_limit_) break;
    if (auto accepted = Validate(content_type_, text, at, c)) text.insert(at++, 1, *accepted);
  }
  Commit(std::move(text), static_cast<int>(at), true);
}

void InputField::Commit(std::u32string text, int caret, bool notify) {
  const bool changed = text != text_;
  text_ = std::move(text);
  text_utf8_ = Encode(text_);
  MoveCaret(caret, false);
  if (changed && notify) onValueChanged.Invoke(text_utf8_);
}

void InputField::Backspace() {
  if (!focused_) return;
  if (caret_ == anchor_ && caret_ > 0) anchor_ = caret_ - 1;
  ReplaceSelection({});
}

void InputField::Delete() {
  if (!focused_) return;
  if (caret_ == anchor_ && caret_ < static_cast<int>(text_.size())) anchor_ = caret_ + 1;
  ReplaceSelection({});
}

void InputField::MoveLeft(bool extend) {
  if (!focused_) return;
  // Without shift, a selection collapses to its start.
  if (!extend && caret_ != anchor_) return MoveCaret(std::min(caret_, anchor_), false);
  MoveCaret(caret_ - 1, extend);
}

void InputField::MoveRight(bool extend) {
  if (!focused_) return;
  if (!extend && caret_ != anchor_) return MoveCaret(std::max(caret_, anchor_), false);
  MoveCaret(caret_ + 1, extend);
}

void InputField::MoveHome(bool extend) {
  if (focused_) MoveCaret(0, extend);
}

void InputField::MoveEnd(bool extend) {
  if (focused_) MoveCaret(static_cast<int>(text_.size()), extend);
}

void InputField::MoveCaret(int position, bool extend) {
  caret_ = std::clamp(position, 0, static_cast<int>(text_.size()));
  if (!extend) anchor_ = caret_;
  anchor_ = std::clamp(anchor_, 0, static_cast<int>(text_.size()));
  caret_moved_at_ = World::Get().clock().time();
  Refresh();
}

void InputField::SetComposition(const std::string& utf8, int cursor) {
  if (!focused_) return;
  composition_ = utf8;
  composition_cursor_ = std::clamp(cursor, 0, static_cast<int>(Decode(utf8).size()));
  caret_moved_at_ = World::Get().clock().time();
  Refresh();
}

InputField::Shown InputField::ShownText() const {
  Shown shown;
  const std::u32string composing = Decode(composition_);
  for (std::size_t i = 0; i <= text_.size(); ++i) {
    if (static_cast<int>(i) == caret_ && !composing.empty()) {
      const std::size_t start = shown.text.size();
      shown.text += composition_;
      shown.composition_begin = start;
      shown.composition_end = shown.text.size();
      shown.caret_byte = start + Encode(std::u32string_view(composing).substr(
                                            0, static_cast<std::size_t>(composition_cursor_)))
                                     .size();
    } else if (static_cast<int>(i) == caret_) {
      shown.caret_byte = shown.text.size();
    }
    shown.byte_of_char.push_back(shown.text.size());
    if (i == text_.size()) break;
    if (content_type_ == ContentType::Password)
      shown.text += '*';
    else
      AppendUtf8(shown.text, text_[i]);
  }
  return shown;
}

double InputField::caret_age() const {
  return World::Get().clock().time() - caret_moved_at_;
}

void InputField::Refresh() {
  const bool empty = text_.empty() && composition_.empty();
  if (Graphic* placeholder = placeholder_.get()) placeholder->enabled = empty;
  if (TextLabel* label = text_component_.get()) label->text = ShownText().text;
  KeepCaretInView();
}

void InputField::KeepCaretInView() {
  TextLabel* label = text_component_.get();
  if (!label || !label->transform().parent()) return;
  auto* layout = label->scene_object()->GetComponent<RectLayout>();
  const auto area = PlaceOnScreen(*label->transform().parent());
  const auto placed = PlaceOnScreen(label->transform());
  if (!layout || !area || !placed) return;
  const TextLayout* text = label->LayOut(placed->rect, placed->scale_factor);
  if (!text || text->carets.empty()) return;
  const std::size_t byte = ShownText().caret_byte;
  const auto stop = std::find_if(text->carets.begin(), text->carets.end(),
                                 [&](const CaretStop& s) { return s.byte >= byte; });
  const float caret_x = stop == text->carets.end() ? text->carets.back().x : stop->x;
  // The caret's place in the area; the label moves by what it lies outside, never right of its
  // resting place nor further left than the text's end needs.
  const float width = area->rect.size().x;
  const float shift = placed->rect.min.x - area->rect.min.x;
  const float at = shift + caret_x;
  float move = 0;
  if (at > width - caret_width) move = width - caret_width - at;
  if (at < 0) move = -at;
  float text_end = 0;
  for (const CaretStop& s : text->carets) text_end = std::max(text_end, s.x);
  const float furthest = std::min(0.0f, width - caret_width - text_end);
  layout->anchored_position.x = std::clamp(layout->anchored_position.x + move, furthest, 0.0f);
}

void InputField::AttachCaret() {
  TextLabel* label = text_component_.get();
  if (!label || !scene_object()) return;
  SceneObject& object = *label->scene_object();
  InputCaret* caret = object.GetComponent<InputCaret>();
  if (!caret) caret = object.AddComponent<InputCaret>();
  caret->field = this;
}

int InputField::CharacterAt(glm::vec2 screen) {
  TextLabel* label = text_component_.get();
  if (!label) return caret_;
  const auto placement = PlaceOnScreen(label->transform());
  if (!placement) return caret_;
  const TextLayout* layout = label->LayOut(placement->rect, placement->scale_factor);
  if (!layout || layout->carets.empty()) return caret_;
  const glm::vec2 local = placement->ToCanvas(screen) - placement->rect.min;
  // The nearest stop of the line under the pointer (the first or last line beyond them).
  const CaretStop* best = nullptr;
  float best_distance = std::numeric_limits<float>::max();
  for (const CaretStop& stop : layout->carets) {
    const float dy = local.y > stop.top      ? local.y - stop.top
                     : local.y < stop.bottom ? stop.bottom - local.y
                                             : 0;
    const float distance = dy * 1e4f + std::abs(local.x - stop.x);
    if (distance < best_distance) best_distance = distance, best = &stop;
  }
  // Back from the shown text's bytes to the text's characters.
  const Shown shown = ShownText();
  const auto it =
      std::lower_bound(shown.byte_of_char.begin(), shown.byte_of_char.end(), best->byte);
  return static_cast<int>(std::min<std::ptrdiff_t>(it - shown.byte_of_char.begin(),
                                                   static_cast<std::ptrdiff_t>(text_.size())));
}

void InputField::HandlePointerDown(glm::vec2 screen, bool extend) {
  Selectable::HandlePointerDown();
  if (!usable()) return;
  focused_ = true;
  composition_.clear();
  MoveCaret(CharacterAt(screen), extend);
}

void InputField::HandleDrag(glm::vec2 screen) {
  if (focused_ && pointer_held()) MoveCaret(CharacterAt(screen), true);
}

void InputField::OnPointerDown(PointerData& data) {
  HandlePointerDown(data.position, Input::Get().GetKey(Key::Shift));
}

void InputField::OnUpdateSelected(SelectionData&) {
  Input& input = Input::Get();
  const bool shift = input.GetKey(Key::Shift);
  // While composing, the input method has the editing keys.
  if (!composition_.empty()) return;
  if (input.GetKeyDown(Key::Left)) MoveLeft(shift);
  if (input.GetKeyDown(Key::Right)) MoveRight(shift);
  if (input.GetKeyDown(Key::Home)) MoveHome(shift);
  if (input.GetKeyDown(Key::End)) MoveEnd(shift);
  if (input.GetKeyDown(Key::Backspace)) Backspace();
  if (input.GetKeyDown(Key::Delete)) Delete();
}

void InputField::OnTextInput(const std::string& text) {
  // Committed text replaces what was being composed.
  composition_.clear();
  composition_cursor_ = 0;
  InsertText(text);
}

void InputField::OnSubmit(SelectionData&) {
  // Losing the selection ends the edit (OnDeselect); a field that was never selected ends it
  // here.
  if (UiEvents::Get().selected() == scene_object())
    UiEvents::Get().SetSelected(nullptr);
  else
    DeactivateInputField();
}

void InputCaret::Populate(UiDrawContext& context, const UiRect& rect) {
  InputField* owner = field.get();
  auto* label = scene_object()->GetComponent<TextLabel>();
  if (!owner || !owner->is_focused() || !label) return;
  const TextLayout* layout = label->LayOut(rect, context.scale_factor());
  if (!layout || layout->carets.empty()) return;
  const auto stop_at = [&](std::size_t byte) {
    const auto it = std::find_if(layout->carets.begin(), layout->carets.end(),
                                 [&](const CaretStop& s) { return s.byte >= byte; });
    return it == layout->carets.end() ? layout->carets.back() : *it;
  };
  std::vector<Quad> quads;
  const InputField::Shown shown = owner->ShownText();
  if (shown.composition_end > shown.composition_begin) {
    // What the input method is composing is underlined until it is committed.
    const CaretStop from = stop_at(shown.composition_begin);
    const CaretStop to = stop_at(shown.composition_end);
    quads.push_back(Quad::Rect(rect.min + glm::vec2(from.x, from.bottom),
                               rect.min + glm::vec2(to.x, from.bottom + 1), {0, 0}, {1, 1},
                               owner->caret_color * tint));
  }
  if (owner->caret_position() != owner->selection_anchor()) {
    const int from = std::min(owner->caret_position(), owner->selection_anchor());
    const int to = std::max(owner->caret_position(), owner->selection_anchor());
    const std::size_t first = shown.byte_of_char[static_cast<std::size_t>(from)];
    const std::size_t last = shown.byte_of_char[static_cast<std::size_t>(to)];
    // One band per line, from the first selected stop on it to the last.
    const CaretStop* begin = nullptr;
    const CaretStop* end = nullptr;
    auto flush = [&] {
      if (begin && end && end->x > begin->x)
        quads.push_back(Quad::Rect(rect.min + glm::vec2(begin->x, begin->bottom),
                                   rect.min + glm::vec2(end->x, begin->top), {0, 0}, {1, 1},
                                   owner->selection_color * tint));
      begin = end = nullptr;
    };
    for (const CaretStop& stop : layout->carets) {
      if (stop.byte < first || stop.byte > last) continue;
      if (begin && stop.line != begin->line) flush();
      if (!begin) begin = &stop;
      end = &stop;
    }
    flush();
  } else {
    const double period = owner->caret_blink_period;
    const bool shows = !(period > 0) || std::fmod(owner->caret_age(), period) < period / 2;
    if (shows) {
      const CaretStop stop = stop_at(shown.caret_byte);
      const float x = stop.x - owner->caret_width / 2;
      quads.push_back(Quad::Rect(rect.min + glm::vec2(x, stop.bottom),
                                 rect.min + glm::vec2(x + owner->caret_width, stop.top), {0, 0},
                                 {1, 1}, owner->caret_color * tint));
    }
  }
  if (!quads.empty())
    context.AddQuads(material_for_rendering(), Material::WhiteTexture().get(), quads);
}

}  // namespace engine
