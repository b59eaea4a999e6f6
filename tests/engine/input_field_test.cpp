// The input field's editing: filters of the content types, the character limit, caret and
// selection operations on multi-byte text, composition, and its two events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene_object.h"
#include "engine/ui/input_field.h"
#include "engine/ui/text_label.h"
#include "engine/world.h"

namespace {

using engine::InputField;
using Type = InputField::ContentType;

class InputFieldTest : public ::testing::Test {
 protected:
  InputFieldTest() {
    auto* object = engine::SceneObject::Create("Input");
    field = object->AddComponent<InputField>();
    label = engine::SceneObject::Create("Text", &object->transform())
                ->AddComponent<engine::TextLabel>();
    field->set_text_component(label);
    field->onValueChanged.AddListener([this](const std::string& t) { changes.push_back(t); });
    field->onEndEdit.AddListener([this](const std::string& t) { ends.push_back(t); });
  }
  // The field's listeners write into this fixture: the scene goes with it.
  ~InputFieldTest() override { engine::World::Get().Shutdown(); }
  // Focuses the field and types `text` one character at a time, as a keyboard does.
  void Enter(const std::string& text) {
    field->ActivateInputField();
    field->InsertText(text);
  }
  InputField* field;
  engine::TextLabel* label;
  std::vector<std::string> changes;
  std::vector<std::string> ends;
};

TEST_F(InputFieldTest, EachContentTypeLetInOnlyItsCharacters) {
  struct Case {
    Type type;
    const char* typed;
    const char* expected;
  };
  const Case cases[] = {
      {Type::Standard, "a b\n你好\tc", "a b你好c"},
      {Type::Password, "pa ss", "pa ss"},
      {Type::IntegerNumber, "-12-3.4a", "-1234"},
      {Type::IntegerNumber, "4-2", "42"},
      {Type::DecimalNumber, "-3.1.4x", "-3.14"},
      {Type::DecimalNumber, ".5", ".5"},
      {Type::Alphanumeric, "ab_12 中C", "ab12C"},
      {Type::Name, "john  o'neil", "John O'neil"},
      {Type::Name, " 1李 雷", "李 雷"},
      {Type::Name, "McD", "Mcd"},
      {Type::EmailAddress, "a.b@c@d..e 中", "a.b@cd.e"},
  };
  for (const Case& c : cases) {
    field->DeactivateInputField();
    field->set_text("");
    field->set_content_type(c.type);
    Enter(c.typed);
    EXPECT_EQ(field->text(), c.expected) << c.typed;
  }
}

TEST_F(InputFieldTest, TextSetFromCodeIsFilteredLikeTypedText) {
  field->set_content_type(Type::IntegerNumber);
  field->set_text("12ab3");
  EXPECT_EQ(field->text(), "123");
  field->set_text("中文");
  EXPECT_EQ(field->text(), "");
  field->set_content_type(Type::Standard);
  field->set_text("x1y2");
  field->set_content_type(Type::IntegerNumber);  // the present text is filtered by the new type
  EXPECT_EQ(field->text(), "12");
  EXPECT_EQ(changes, (std::vector<std::string>{"123", "", "x1y2", "12"}));
}

TEST_F(InputFieldTest, TheCharacterLimitCountsCharactersAndZeroOrLessMeansNone) {
  struct Case {
    int limit;
    const char* typed;
    const char* expected;
  };
  const Case cases[] = {
      {5, "abcdefg", "abcde"},
      {3, "你好世界", "你好世"},
      {0, "abcdefg", "abcdefg"},
      {-4, "abcdefg", "abcdefg"},
  };
  for (const Case& c : cases) {
    field->set_text("");
    field->set_character_limit(c.limit);
    EXPECT_GE(field->character_limit(), 0);
    Enter(c.typed);
    EXPECT_EQ(field->text(), c.expected) << c.limit;
    field->InsertText("z");  // a full field takes nothing more
    if (c.limit > 0) {
      EXPECT_EQ(field->text(), c.expected) << c.limit;
    }
    field->DeactivateInputField();
  }
  field->set_character_limit(0);
  field->set_text("abcdef");
  changes.clear();
  field->set_character_limit(2);
  EXPECT_EQ(field->text(), "ab");
  EXPECT_EQ(changes, std::vector<std::string>{"ab"});
}

TEST_F(InputFieldTest, CaretAndSelectionOperationsWorkOnCharactersOfMultiByteText) {
  field->set_text("你好ab");
  field->ActivateInputField();
  EXPECT_EQ(field->caret_position(), 4) << "editing starts at the end";
  struct Step {
    const char* what;
    void (*act)(InputField&);
    const char* text;
    int caret, anchor;
  };
  const Step steps[] = {
      {"left", [](InputField& f) { f.MoveLeft(false); }, "你好ab", 3, 3},
      {"shift-left twice", [](InputField& f) { f.MoveLeft(true), f.MoveLeft(true); }, "你好ab", 1,
       3},
      {"selected text", [](InputField& f) { EXPECT_EQ(f.selected_text(), "好a"); }, "你好ab", 1, 3},
      {"right collapses to the end", [](InputField& f) { f.MoveRight(false); }, "你好ab", 3, 3},
      {"shift-home", [](InputField& f) { f.MoveHome(true); }, "你好ab", 0, 3},
      {"typing replaces the selection", [](InputField& f) { f.InsertText("中"); }, "中b", 1, 1},
      {"backspace", [](InputField& f) { f.Backspace(); }, "b", 0, 0},
      {"backspace at the start", [](InputField& f) { f.Backspace(); }, "b", 0, 0},
      {"delete", [](InputField& f) { f.Delete(); }, "", 0, 0},
      {"delete at the end", [](InputField& f) { f.Delete(); }, "", 0, 0},
      {"type", [](InputField& f) { f.InsertText("xyz"); }, "xyz", 3, 3},
      {"home", [](InputField& f) { f.MoveHome(false); }, "xyz", 0, 0},
      {"left at the start", [](InputField& f) { f.MoveLeft(false); }, "xyz", 0, 0},
      {"shift-end", [](InputField& f) { f.MoveEnd(true); }, "xyz", 3, 0},
      {"delete the selection", [](InputField& f) { f.Delete(); }, "", 0, 0},
      {"select all and backspace",
       [](InputField& f) { f.InsertText("ab"), f.SelectAll(), f.Backspace(); }, "", 0, 0},
  };
  for (const Step& step : steps) {
    step.act(*field);
    EXPECT_EQ(field->text(), step.text) << step.what;
    EXPECT_EQ(field->caret_position(), step.caret) << step.what;
    EXPECT_EQ(field->selection_anchor(), step.anchor) << step.what;
  }
}

TEST_F(InputFieldTest, AFieldThatIsNotBeingEditedTakesNoKeys) {
  field->set_text("ab");
  field->InsertText("c");
  field->Backspace();
  field->SetComposition("ni", 2);
  EXPECT_EQ(field->text(), "ab");
  EXPECT_EQ(label->text, "ab");
  field->set_interactable(false);
  field->ActivateInputField();
  EXPECT_FALSE(field->is_focused());
}

TEST_F(InputFieldTest, ValueChangedForEveryChangeAndEndEditOnceWhenEditingEnds) {
  Enter("ab");
  field->Backspace();
  field->MoveLeft(false);  // the text stays: no event
  field->DeactivateInputField();
  field->DeactivateInputField();
  EXPECT_EQ(changes, (std::vector<std::string>{"ab", "a"}));
  EXPECT_EQ(ends, std::vector<std::string>{"a"});
  EXPECT_FALSE(field->is_focused());
}

TEST_F(InputFieldTest, ThePasswordIsShownMaskedAndTheCompositionAtTheCaret) {
  field->set_content_type(Type::Password);
  Enter("密码12");
  EXPECT_EQ(label->text, "****");
  EXPECT_EQ(field->text(), "密码12");
  field->set_content_type(Type::Standard);
  field->MoveLeft(false);
  field->MoveLeft(false);
  field->SetComposition("ni hao", 2);
  EXPECT_EQ(label->text, "密码ni hao12");
  EXPECT_EQ(field->ShownText().caret_byte, std::string("密码ni").size());
  EXPECT_EQ(field->text(), "密码12") << "what is composed is not yet text";
  field->SetComposition("", 0);
  field->InsertText("你好");
  EXPECT_EQ(field->text(), "密码你好12");
  EXPECT_EQ(field->caret_position(), 4);
  field->SetComposition("zhong", 5);
  field->DeactivateInputField();
  EXPECT_EQ(label->text, "密码你好12") << "an unfinished composition goes with the edit";
}

TEST_F(InputFieldTest, ThePlaceholderShowsWhileThereIsNothingToShow) {
  auto* placeholder = engine::SceneObject::Create("Placeholder", &field->transform())
                          ->AddComponent<engine::TextLabel>();
  field->set_placeholder(placeholder);
  EXPECT_TRUE(placeholder->enabled);
  Enter("a");
  EXPECT_FALSE(placeholder->enabled);
  field->Backspace();
  EXPECT_TRUE(placeholder->enabled);
  field->SetComposition("a", 1);
  EXPECT_FALSE(placeholder->enabled);
}

}  // namespace
