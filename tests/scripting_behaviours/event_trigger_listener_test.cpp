#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/device.h"
#include "engine/input_feed.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_layout.h"
#include "engine/ui/ui_events.h"
#include "scripting/behaviours/function_behaviours.h"
#include "tests/scripting_behaviours/behaviour_fixture.h"

using behaviours_test::BehaviourTest;
using engine::SceneObject;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// Two boxes on an overlay canvas of 800 x 600 pixels: "Card" at x 0–100 and "Slot" at x
// 200–300, both y 0–100; the script sets every variable of a listener on each to a function
// that notes the variable and its argument.
class EventTriggerListenerTest : public BehaviourTest {
 protected:
  EventTriggerListenerTest() {
    engine::Device::Get().set_screen_size(800, 600);
    auto* canvas = SceneObject::Create("Canvas");
    canvas->AddComponent<engine::Canvas>();
    SetGlobal("card", Box(*canvas, "Card", 0));
    SetGlobal("slot", Box(*canvas, "Slot", 200));
    Run(R"(
      names = {"onClick", "onDown", "onEnter", "onExit", "onUp", "onSelect", "onUpdateSelect",
               "onDrag", "onDrop", "onDeselect", "onScroll", "onMove",
               "onInitializePotentialDrag", "onBeginDrag", "onEndDrag", "onSubmit", "onCancel"}
      for _, go in ipairs({card, slot}) do
        local listener = EventTriggerListener.Get(go)
        for _, name in ipairs(names) do
          if name ~= "onUpdateSelect" then
            listener[name] = function(...)
              Note(name .. " " .. Describe(...) .. " " .. select("#", ...))
            end
          end
        end
      end)");
  }
  ~EventTriggerListenerTest() override { engine::UiEvents::Get().Reset(); }

  static SceneObject* Box(SceneObject& canvas, const std::string& name, float x) {
    auto* object = SceneObject::Create(name, &canvas.transform());
    auto* layout = object->AddComponent<engine::RectLayout>();
    layout->anchor_min = layout->anchor_max = layout->pivot = glm::vec2(0);
    layout->anchored_position = {x, 0};
    object->AddComponent<engine::Image>();
    return object;
  }
  void Step(const engine::InputEvent& event) {
    engine::Deliver(event);
    Frame();
  }
  void Key(engine::Key key) {
    engine::InjectKey(key, true);
    engine::InjectKey(key, false);
    Frame();
  }
  using Kind = engine::InputEvent::Kind;
};

TEST_F(EventTriggerListenerTest, PointerEventsCallTheVariablesWithTheObject) {
  Step(engine::InputEvent::Pointer(Kind::Tap, {50, 50}));
  EXPECT_THAT(Take(),
              ElementsAre("onEnter Card 1", "onSelect Card 1", "onDown Card 1",
                          "onInitializePotentialDrag Card 1", "onUp Card 1", "onClick Card 1"));
  Step(engine::InputEvent::ScrollBy({0, -1}));
  EXPECT_THAT(Take(), ElementsAre("onScroll Card 1"));
  Step(engine::InputEvent::Pointer(Kind::PointerDown, {50, 50}));
  Take();
  Step(engine::InputEvent::Pointer(Kind::PointerMove, {250, 50}));
  EXPECT_THAT(Take(), ElementsAre("onExit Card 1", "onEnter Slot 1", "onBeginDrag Card 1",
                                  "onDrag Card 1"));
  Step(engine::InputEvent::Pointer(Kind::PointerUp, {250, 50}));
  EXPECT_THAT(Take(), ElementsAre("onUp Card 1", "onDrop Slot 1", "onEndDrag Card 1"));
}

TEST_F(EventTriggerListenerTest, KeysCallTheVariablesOfTheSelectedObject) {
  Step(engine::InputEvent::Pointer(Kind::Tap, {250, 50}));
  Take();
  Run(R"(EventTriggerListener.Get(slot).onUpdateSelect = function(go) Note("update " .. go.name) end)");
  Key(engine::Key::Enter);
  Key(engine::Key::Escape);
  Key(engine::Key::Down);
  EXPECT_THAT(Take(), ElementsAre("update Slot", "onSubmit Slot 1", "update Slot",
                                  "onCancel Slot 1", "update Slot", "onMove Slot 1"));
  Step(engine::InputEvent::Pointer(Kind::Tap, {700, 500}));
  EXPECT_THAT(Take(), ElementsAre("onExit Slot 1", "onDeselect Slot 1"));
}

TEST_F(EventTriggerListenerTest, GetKeepsOneListenerAndScriptsMayRaiseEvents) {
  Run(R"(local a = EventTriggerListener.Get(card)
         Note(tostring(a == EventTriggerListener.Get(card)))
         a:OnPointerClick()
         a:OnSubmit({})
         a.onCancel = nil
         a:OnCancel()
         Note(tostring(EventTriggerListener.Get(nil))))");
  EXPECT_THAT(Take(), ElementsAre("true", "onClick Card 1", "onSubmit Card 1", "nil"));
}

TEST_F(EventTriggerListenerTest, AnUnsetVariableOrAnErrorStopsNothingElse) {
  Run(R"(local l = EventTriggerListener.Get(card)
         l.onDown = nil
         l.onUp = function() error("up failed") end)");
  Step(engine::InputEvent::Pointer(Kind::Tap, {50, 50}));
  EXPECT_THAT(Take(), ElementsAre("onEnter Card 1", "onSelect Card 1",
                                  "onInitializePotentialDrag Card 1", "onClick Card 1"));
  EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "up failed"));
}

}  // namespace
