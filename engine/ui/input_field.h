#pragma once

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "engine/ui/subtree_ref.h"
#include "engine/ui/text_label.h"
#include "engine/ui/ui_event.h"

namespace engine {

// A one-line text entry. Its text is drawn by a text label (masked with "*" for passwords);
// while it is being edited, a caret and the selection are drawn over the label and the text an
// input method is composing (Chinese, for instance) shows at the caret until it is committed.
// The placeholder graphic is shown while there is no text.
//
// What may be typed depends on the content type; typed text and text set from code alike are
// filtered by it and cut at the character limit (none when 0). Positions (caret, selection) count
// characters, not bytes. Every change of the text raises onValueChanged with the new text; the
// end of an edit (submit or losing the selection) raises onEndEdit with the final text.
class InputField : public Copyable<InputField, Selectable>,
                   public DragHandler,
                   public UpdateSelectedHandler,
                   public TextInputHandler,
                   public SubmitHandler,
                   public CancelHandler {
 public:
  enum class ContentType {
    Standard,       // anything on one line
    IntegerNumber,  // digits, a leading minus
    DecimalNumber,  // digits, a leading minus, one decimal point
    Alphanumeric,   // ASCII letters and digits
    Name,           // letters, single spaces and apostrophes; each word starts upper case
    EmailAddress,   // ASCII letters, digits, one "@" and the address characters
    Password,       // anything, drawn masked
  };

  UiEvent<std::string> onValueChanged;
  UiEvent<std::string> onEndEdit;

  glm::vec4 caret_color{0.2f, 0.2f, 0.2f, 1};
  glm::vec4 selection_color{0.4f, 0.65f, 1.0f, 0.4f};
  float caret_width = 2;            // canvas units
  float caret_blink_period = 1.0f;  // seconds; the caret shows in the first half of each

  InputField() = default;
  InputField(const InputField& other);

  const std::string& text() const { return text_utf8_; }
  // Sets the text, filtered by the content type and cut at the limit.
  void set_text(const std::string& text);
  void set_text_without_notify(const std::string& text);

  int character_limit() const { return character_limit_; }
  // 0 (or a negative limit) lets the text be of any length; a limit below the text's length
  // cuts it.
  void set_character_limit(int limit);
  ContentType content_type() const { return content_type_; }
  // Filters the present text by the new type.
  void set_content_type(ContentType type);

  TextLabel* text_component() const { return text_component_.get(); }
  void set_text_component(TextLabel* label);
  Graphic* placeholder() const { return placeholder_.get(); }
  void set_placeholder(Graphic* placeholder);

  // Editing: begun by a press on the field or by selecting it, ended by submit or deselection.
  bool is_focused() const { return focused_; }
  void ActivateInputField();
  // Ends the edit (raising onEndEdit) when it is being edited.
  void DeactivateInputField();

  int caret_position() const { return caret_; }
  int selection_anchor() const { return anchor_; }
  // Places the caret (and collapses the selection), clamped to the text.
  void set_caret_position(int position);
  void SelectAll();
  std::string selected_text() const;

  // Editing operations of a focused field (the keys and typed text of the selected object).
  void InsertText(const std::string& utf8);
  void Backspace();
  void Delete();
  // With `extend`, the selection grows or shrinks from its anchor (shift held).
  void MoveLeft(bool extend);
  void MoveRight(bool extend);
  void MoveHome(bool extend);
  void MoveEnd(bool extend);
  // The input method's text being composed, with its cursor in characters; empty when done.
  void SetComposition(const std::string& utf8, int cursor);
  const std::string& composition() const { return composition_; }

  // The pointer pressed (focusing the field and placing the caret there, or extending the
  // selection with `extend`) or dragged (selecting from the press) at a screen position.
  void HandlePointerDown(glm::vec2 screen, bool extend = false);
  void HandleDrag(glm::vec2 screen);

  // The UI's events: a press places the caret (shift extends the selection), a drag selects;
  // selected, the field is edited with the keys, typed text and composition of each frame;
  // Enter, Escape or losing the selection end the edit.
  void OnPointerDown(PointerData& data) override;
  void OnDrag(PointerData& data) override { HandleDrag(data.position); }
  void OnSelect(SelectionData&) override { ActivateInputField(); }
  void OnDeselect(SelectionData&) override { DeactivateInputField(); }
  void OnUpdateSelected(SelectionData& data) override;
  void OnTextInput(const std::string& text) override;
  void OnComposition(const std::string& text, int cursor) override { SetComposition(text, cursor); }
  void OnSubmit(SelectionData& data) override;
  void OnCancel(SelectionData& data) override { OnSubmit(data); }

  // What the text label shows: the text (masked for passwords) with the composition at the
  // caret; and where the caret stands in it, in bytes.
  struct Shown {
    std::string text;
    std::size_t caret_byte = 0;
    std::size_t composition_begin = 0, composition_end = 0;  // bytes; equal when none
    std::vector<std::size_t> byte_of_char;  // per character of the text, and its end
  };
  Shown ShownText() const;
  // Seconds since the caret last moved, for its blinking.
  double caret_age() const;

 protected:
  void OnCreate() override;
  void OnCloned() override;
  void OnDisable() override;

 private:
  // Replaces the selection with `insert` (already in characters), filtered and cut; raises
  // onValueChanged when the text changed.
  void ReplaceSelection(const std::u32string& insert);
  void Commit(std::u32string text, int caret, bool notify);
  // `text` as far as the content type and the limit let it in.
  std::u32string Filtered(const std::string& text) const;
  void MoveCaret(int position, bool extend);
  void Refresh();
  // Slides the text label along its parent (the text area) so the caret stays in view.
  void KeepCaretInView();
  void AttachCaret();
  int CharacterAt(glm::vec2 screen);

  std::u32string text_;
  std::string text_utf8_;
  int character_limit_ = 0;
  ContentType content_type_ = ContentType::Standard;
  SubtreeRef<TextLabel> text_component_;
  SubtreeRef<Graphic> placeholder_;
  bool focused_ = false;
  int caret_ = 0;
  int anchor_ = 0;
  std::string composition_;
  int composition_cursor_ = 0;
  double caret_moved_at_ = 0;
};

// Draws an input field's caret and selection over its text label (added by the field to the
// label's object; a copied field adds its own).
class InputCaret : public Graphic {
 public:
  Ref<InputField> field;
  void Populate(UiDrawContext& context, const UiRect& rect) override;
};

}  // namespace engine
