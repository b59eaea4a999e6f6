// Scripts use the controls: their values, listeners added from Lua and called with the
// controls' values, the template's listeners kept when a script removes its own, and bad values.
#include <gtest/gtest.h>

#include <string>

#include "engine/loop.h"
#include "engine/scene_object.h"
#include "engine/ui/button.h"
#include "engine/ui/input_field.h"
#include "engine/ui/slider.h"
#include "engine/ui/toggle.h"
#include "engine/world.h"
#include "tests/scripting/lua_fixture.h"

namespace {

using scripting_test::LuaFixture;

TEST_F(LuaFixture, ScriptListenersHearTheControlsWithTheirValues) {
  Run(R"(
    local go = Engine.SceneObject.New('Form')
    button = go:AddComponent(Engine.Button)
    slider = go:AddComponent(Engine.Slider)
    toggle = go:AddComponent(Engine.Toggle)
    field = go:AddComponent(Engine.InputField)
    heard = {}
    button.onClick:AddListener(function() heard[#heard + 1] = 'click' end)
    slider.onValueChanged:AddListener(function(v) heard[#heard + 1] = 'slider ' .. v end)
    toggle.onValueChanged:AddListener(function(on) heard[#heard + 1] = 'toggle ' .. tostring(on) end)
    field.onValueChanged:AddListener(function(t) heard[#heard + 1] = 'text ' .. t end)
    field.onEndEdit:AddListener(function(t) heard[#heard + 1] = 'end ' .. t end)
    slider.maxValue = 10
    slider.wholeNumbers = true
    slider.value = 3.7
    toggle.isOn = false
    field.contentType = 'integerNumber'
    field.characterLimit = 3
    field.text = '12a345'
    field:ActivateInputField()
    field:DeactivateInputField()
    button:Press()
    result = table.concat(heard, '|')
  )");
  EXPECT_EQ(Eval<std::string>("result"), "slider 4|toggle false|text 123|end 123|click");
  EXPECT_EQ(Eval<double>("slider.value"), 4);
  EXPECT_EQ(Eval<std::string>("field.text"), "123");
  EXPECT_EQ(Eval<std::string>("field.contentType"), "integerNumber");
}

TEST_F(LuaFixture, RemovingAScriptsListenersLeavesTheTemplatesAndAGoneControlIsAnError) {
  auto* object = engine::SceneObject::Create("Sure");
  auto* button = object->AddComponent<engine::Button>();
  int template_clicks = 0;
  button->onClick.AddTemplateListener([&] { ++template_clicks; });
  Run(R"(
    local b = Engine.SceneObject.Find('Sure'):GetComponent(Engine.Button)
    clicks = 0
    b.onClick:AddListener(function() clicks = clicks + 1 end)
    b:Press()
    b.onClick:RemoveAllListeners()
    b:Press()
    event = b.onClick
  )");
  EXPECT_EQ(Eval<double>("clicks"), 1);
  EXPECT_EQ(template_clicks, 2);
  engine::World::Get().Destroy(object);
  engine::Loop(engine::World::Get()).Step(1.0 / 30);  // destroys happen at the frame's end
  EXPECT_NE(ErrorOf("event:AddListener(function() end)").find("destroyed"), std::string::npos);
}

TEST_F(LuaFixture, BadControlValuesFromScriptsAreRefusedOrIgnored) {
  Run(R"(
    local go = Engine.SceneObject.New('Bad')
    slider = go:AddComponent(Engine.Slider)
    field = go:AddComponent(Engine.InputField)
    slider.value = 0.5
    slider.value = 0 / 0
  )");
  EXPECT_EQ(Eval<double>("slider.value"), 0.5) << "a NaN is ignored";
  EXPECT_NE(ErrorOf("field.contentType = 'phone'").find("content type 'phone'"), std::string::npos);
  EXPECT_NE(ErrorOf("slider.onValueChanged:AddListener(nil)").find("AddListener"),
            std::string::npos);
}

}  // namespace
