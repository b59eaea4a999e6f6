// The controls' template component types: a login-like panel written in the template format
// comes up with its controls wired to their parts, copies keep their own parts, and values a
// template gets wrong are mended or left at their defaults.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "content/template_components.h"
#include "engine/bundle/template_asset.h"
#include "engine/scene_object.h"
#include "engine/template_instantiation.h"
#include "engine/ui/button.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/slider.h"
#include "engine/ui/text_label.h"
#include "engine/ui/toggle.h"
#include "engine/world.h"

namespace {

using engine::SceneObject;

std::shared_ptr<engine::TemplateAsset> Decode(const std::string& json) {
  return engine::TemplateAsset::Decode(
      "panel", {reinterpret_cast<const std::uint8_t*>(json.data()), json.size()});
}

constexpr const char* kPanel = R"({"name": "Login", "components": [{"type": "ToggleGroup",
  "properties": {"allowSwitchOff": true}}],
  "children": [
  {"name": "Account", "components": [{"type": "Image"}, {"type": "InputField", "properties": {
     "textComponent": "Text", "placeholder": "Placeholder", "contentType": "alphanumeric",
     "characterLimit": 8, "text": "guest_01x", "interactable": true,
     "colors": {"pressed": [1, 0, 0, 1]}}}],
   "children": [{"name": "Text", "components": [{"type": "Text"}]},
                {"name": "Placeholder", "components": [{"type": "Text",
                   "properties": {"text": "请输入账号"}}]}]},
  {"name": "Volume", "components": [{"type": "Slider", "properties": {"minValue": 0,
     "maxValue": 100, "wholeNumbers": true, "value": 30.4, "fillRect": "Fill",
     "handleRect": "Handle", "direction": "bottomToTop"}}],
   "children": [{"name": "Fill", "components": [{"type": "RectTransform"}]},
                {"name": "Handle", "components": [{"type": "RectTransform"}]}]},
  {"name": "Remember", "components": [{"type": "Toggle", "properties": {"isOn": true,
     "graphic": "Check"}}],
   "children": [{"name": "Check", "components": [{"type": "Image"}]}]},
  {"name": "Auto", "components": [{"type": "Toggle", "properties": {"isOn": false}}]},
  {"name": "List", "components": [{"type": "ScrollRect", "properties": {"viewport": "Viewport",
     "content": "Viewport/Content", "horizontal": false, "movementType": "clamped",
     "verticalScrollbar": "Bar"}}],
   "children": [{"name": "Viewport", "components": [{"type": "RectMask"}],
                 "children": [{"name": "Content", "components": [{"type": "RectTransform"}]}]},
                {"name": "Bar", "components": [{"type": "Scrollbar", "properties": {
                   "direction": "bottomToTop", "handleRect": "Handle"}}],
                 "children": [{"name": "Handle", "components": [{"type": "RectTransform"}]}]}]},
  {"name": "Sure", "components": [{"type": "Button", "properties": {"interactable": false}}]}
]})";

template <class T>
T* Find(SceneObject& root, const std::string& path) {
  engine::Transform* at = root.transform().Find(path);
  return at ? at->scene_object()->GetComponent<T>() : nullptr;
}

TEST(ControlsTemplateTest, APanelComesUpWithItsControlsWiredToTheirParts) {
  content::InstallBuiltinTemplates();
  SceneObject* panel = engine::InstantiateTemplate(*Decode(kPanel));
  auto* field = Find<engine::InputField>(*panel, "Account");
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->text(), "guest01x") << "filtered by the type and cut at the limit";
  EXPECT_EQ(field->text_component(), Find<engine::TextLabel>(*panel, "Account/Text"));
  EXPECT_EQ(field->text_component()->text, "guest01x");
  EXPECT_FALSE(field->placeholder()->enabled);
  EXPECT_EQ(field->colors.pressed, glm::vec4(1, 0, 0, 1));

  auto* slider = Find<engine::Slider>(*panel, "Volume");
  EXPECT_EQ(slider->value(), 30);
  EXPECT_EQ(slider->direction(), engine::Slider::Direction::BottomToTop);
  EXPECT_FLOAT_EQ(slider->fill_rect()->anchor_max.y, 0.3f);
  EXPECT_FLOAT_EQ(slider->handle_rect()->anchor_min.y, 0.3f);

  auto* group = panel->GetComponent<engine::ToggleGroup>();
  auto* remember = Find<engine::Toggle>(*panel, "Remember");
  auto* automatic = Find<engine::Toggle>(*panel, "Auto");
  EXPECT_TRUE(group->allow_switch_off);
  EXPECT_EQ(remember->group(), group);
  EXPECT_EQ(automatic->group(), group);
  automatic->set_is_on(true);
  EXPECT_FALSE(remember->is_on());
  EXPECT_FALSE(remember->graphic()->enabled);

  auto* scroll = Find<engine::ScrollRect>(*panel, "List");
  EXPECT_FALSE(scroll->horizontal);
  EXPECT_EQ(scroll->movement_type, engine::ScrollRect::MovementType::Clamped);
  EXPECT_EQ(scroll->content(), Find<engine::RectLayout>(*panel, "List/Viewport/Content"));
  EXPECT_NE(scroll->vertical_scrollbar(), nullptr);
  EXPECT_NE(Find<engine::RectMask>(*panel, "List/Viewport"), nullptr);

  auto* sure = Find<engine::Button>(*panel, "Sure");
  EXPECT_FALSE(sure->interactable());

  // A copy's controls point at the copy's parts, and its group is its own.
  SceneObject* copy = engine::World::Get().Instantiate(*panel);
  auto* copied_field = Find<engine::InputField>(*copy, "Account");
  EXPECT_EQ(copied_field->text_component(), Find<engine::TextLabel>(*copy, "Account/Text"));
  EXPECT_EQ(Find<engine::Toggle>(*copy, "Auto")->group(),
            copy->GetComponent<engine::ToggleGroup>());
  copied_field->set_text("other");
  EXPECT_EQ(field->text_component()->text, "guest01x");
}

TEST(ControlsTemplateTest, ValuesATemplateGetsWrongAreMendedOrLeftAtTheirDefaults) {
  content::InstallBuiltinTemplates();
  SceneObject* panel = engine::InstantiateTemplate(*Decode(R"({"name": "Bad", "children": [
    {"name": "Field", "components": [{"type": "InputField", "properties": {
       "characterLimit": -5, "contentType": "phone", "text": "abc", "textComponent": "Nowhere"}}]},
    {"name": "Bar", "components": [{"type": "Slider", "properties": {
       "minValue": 10, "maxValue": 2, "value": 50, "direction": "sideways", "fillRect": 3}}]}
  ]})"));
  auto* field = Find<engine::InputField>(*panel, "Field");
  EXPECT_EQ(field->character_limit(), 0);
  EXPECT_EQ(field->content_type(), engine::InputField::ContentType::Standard);
  EXPECT_EQ(field->text(), "abc");
  EXPECT_EQ(field->text_component(), nullptr);
  auto* slider = Find<engine::Slider>(*panel, "Bar");
  EXPECT_EQ(slider->value(), 10) << "clamped between the two bounds";
  EXPECT_EQ(slider->direction(), engine::Slider::Direction::LeftToRight);
  EXPECT_EQ(slider->fill_rect(), nullptr);
}

}  // namespace
