// The panels' widgets and the object pools, through the scripts: templates packed by hallpack,
// real Lua, clicks injected as pointer input at the controls' screen positions.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "assets/switch_button.h"
#include "assets/widget_reference.h"
#include "engine/input_feed.h"
#include "engine/transform.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "tests/assets/panel_fixture.h"

namespace {

using engine::LogLevel;
using panels_test::PanelTest;
using testing::ElementsAre;

// One click of the pointer at a screen position (pixels from the bottom-left), and the frames
// the event system needs to see it.
class WidgetTest : public PanelTest {
 protected:
  WidgetTest() { Run("function SetW(value) w = value end"); }
  void Click(glm::vec2 screen) {
    engine::InjectPointerDown(screen);
    Frame();
    engine::InjectPointerUp(screen);
    Frame();
  }
  // Makes `component` the Lua global `w`.
  template <class T>
  void SetGlobalPanel(T* component) {
    lua->CallFunction("SetW", {std::any(component)});
  }
  engine::SceneObject* Child(engine::SceneObject& parent, const std::string& name,
                             bool active = true) {
    auto* child = engine::SceneObject::Create(name, &parent.transform());
    child->SetActive(active);
    return child;
  }
};

TEST_F(WidgetTest, AClickOnAPanelsButtonCallsItsLuaFunctionThenPlaysTheClickEffect) {
  Show("LoginPanel");
  Run("shown_panel = nil; pm:ShowPanel('Lobby', 'ui', 'LoginPanel', function(p) shown_panel = p "
      "end)");
  Run("clicks = {}");
  Run("local sure = shown_panel.sceneObject.transform:Find('Frame/Sure').sceneObject\n"
      "shown_panel:AddClick(sure, function(go, param) clicks[#clicks + 1] = go.name .. ' ' .. "
      "tostring(param) end)");
  Click({100, 100});  // the button in the middle of the screen
  EXPECT_EQ(Eval<std::string>("table.concat(clicks, ',')"), "Sure nil");
  Click({10, 10});  // beside the button: the panel, which is no control
  EXPECT_EQ(Eval<int>("#clicks"), 1);
  // "LobbyBtn" is not loaded: the sound manager was asked for it and says so.
  EXPECT_TRUE(log->Contains(LogLevel::Warning, "AudioClip missLobbyBtn"));
}

TEST_F(WidgetTest, WidgetReferenceIndexesNamesAndShortTypeNamesOnce) {
  auto* panel = engine::SceneObject::Create("Panel");
  auto* widgets = panel->AddComponent<assets::WidgetReference>();
  auto* title = Child(*panel, "Title");
  title->AddComponent<engine::Image>();
  auto* sure = Child(*panel, "Sure");
  sure->AddComponent<engine::Button>();
  auto* twice = Child(*panel, "Twice");
  auto* first_image = twice->AddComponent<engine::Image>();
  twice->AddComponent<engine::Image>();
  auto* late = Child(*panel, "Late");
  widgets->widgetComponent = {title, nullptr, sure, twice, late};
  SetGlobalPanel(widgets);
  Frame();  // indexed before the first frame
  EXPECT_TRUE(Eval<bool>("w:GetGameObjectByName('Sure').name == 'Sure'")) << "after an empty slot";
  EXPECT_TRUE(log->Contains(LogLevel::Error,
                            "ERROR! GameObject can not have two same Components! "
                            "Twice Already contains Component: Engine.Image"));
  EXPECT_EQ(widgets->GetComponentByName("Twice", "Image"), first_image);
  EXPECT_EQ(widgets->GetGameObjectByName("Late"), nullptr) << "indexing stopped at the double";
  EXPECT_TRUE(log->Contains(LogLevel::Error, "Object Name Cant find! ERROR!!!"));
  EXPECT_TRUE(Eval<bool>("w:GetComponentByName('Sure', 'Button') ~= nil"));
  EXPECT_TRUE(Eval<bool>("w:GetComponentByName('Title', 'Engine.Image') == nil"))
      << "the full, dotted type name finds nothing";
  EXPECT_TRUE(log->Contains(LogLevel::Error,
                            "ERROR! Component cant find! Please Cheak GameObject Name: Title or "
                            "Component Name: Engine.Image is Correct!"));
  widgets->widgetComponent.clear();
  EXPECT_EQ(widgets->GetGameObjectByName("Title"), title) << "built once, changes are not seen";
}

TEST_F(WidgetTest, TheSecondWidgetOfANameIsNotIndexed) {
  auto* panel = engine::SceneObject::Create("Panel");
  auto* widgets = panel->AddComponent<assets::WidgetReference>();
  auto* first = Child(*panel, "Same");
  widgets->widgetComponent = {first, Child(*panel, "Same"), Child(*panel, "After")};
  EXPECT_EQ(widgets->GetGameObjectByName("Same"), first);
  EXPECT_EQ(widgets->GetGameObjectByName("After"), nullptr);
  EXPECT_TRUE(log->Contains(LogLevel::Error, "ERROR! Already contains gameObject: Same"));
}

struct SwitchCase {
  const char* order;  // the direct children, in order: "on,off" or "off,on"
  bool on_visible;
  bool off_visible;
  bool state;
  bool on_shown;  // after creation
  bool off_shown;
};

TEST_F(WidgetTest, ASwitchReadsItsStateFromTheFirstOfItsButtonsAmongItsChildren) {
  const SwitchCase cases[] = {
      {"on,off", true, false, true, true, false},   {"on,off", true, true, false, true, true},
      {"on,off", false, false, true, false, false}, {"off,on", true, true, true, true, true},
      {"off,on", false, true, false, false, true},  {"off,on", true, false, true, true, false},
  };
  for (const SwitchCase& c : cases) {
    auto* object = engine::SceneObject::Create("Switch");
    object->SetActive(false);
    const bool on_first = std::string(c.order) == "on,off";
    engine::SceneObject* on = nullptr;
    engine::SceneObject* off = nullptr;
    if (on_first) on = Child(*object, "On", c.on_visible);
    off = Child(*object, "Off", c.off_visible);
    if (!on_first) on = Child(*object, "On", c.on_visible);
    auto* switcher = object->AddComponent<assets::SwitchButton>();
    switcher->buttonOn = on->AddComponent<engine::Button>();
    switcher->buttonOff = off->AddComponent<engine::Button>();
    object->SetActive(true);
    EXPECT_EQ(switcher->isStateOn(), c.state) << c.order << " " << c.on_visible << c.off_visible;
    EXPECT_EQ(on->active_self(), c.on_shown) << c.order << " " << c.on_visible << c.off_visible;
    EXPECT_EQ(off->active_self(), c.off_shown) << c.order << " " << c.on_visible << c.off_visible;
  }
}

TEST_F(WidgetTest, ClickingTheShownButtonFlipsTheSwitchAndTellsTheListener) {
  auto* object = engine::SceneObject::Create("Switch");
  object->SetActive(false);
  auto* on = Child(*object, "On");
  auto* off = Child(*object, "Off", false);
  auto* switcher = object->AddComponent<assets::SwitchButton>();
  switcher->buttonOn = on->AddComponent<engine::Button>();
  switcher->buttonOff = off->AddComponent<engine::Button>();
  object->SetActive(true);
  SetGlobalPanel(switcher);
  Run("told = {}; w:setClickListener(function(...) told[#told + 1] = tostring(...) .. '/' .. "
      "select('#', ...) end)");
  Run("w:setSwitchOn(true)");
  EXPECT_EQ(Eval<int>("#told"), 0) << "already on: shown again, nothing told";
  on->GetComponent<engine::Button>()->Press();
  EXPECT_FALSE(on->active_self());
  EXPECT_TRUE(off->active_self());
  off->GetComponent<engine::Button>()->Press();
  EXPECT_EQ(Eval<std::string>("table.concat(told, ' ')"), "false/1 true/1");
  EXPECT_TRUE(Eval<bool>("w.buttonOn.sceneObject.name == 'On'"));
}

TEST_F(WidgetTest, PoolsHandOutTheLastReturnedCopyAndGrowWhenEmpty) {
  Run("LuaHelper.GetResManager():LoadPrefab('Lobby', 'ui', 'BarePanel', function(r) tpl = r[1] "
      "end)");
  ASSERT_TRUE(StepUntil("tpl ~= nil"));
  Run("op = LuaHelper.GetObjectPoolManager()\n"
      "pool = op:CreatePool('chips', 2, tpl)\n"
      "a = op:Get('chips'); b = op:Get('chips')");
  EXPECT_TRUE(Eval<bool>("a ~= nil and b ~= nil and a ~= b and a.activeSelf"));
  EXPECT_FALSE(log->Contains(LogLevel::Warning, "cannot grow"));
  Run("op:Release('chips', a); again = op:Get('chips')");
  EXPECT_TRUE(Eval<bool>("again == a")) << "the most recently returned copy comes first";
  Run("c = op:Get('chips')");
  EXPECT_TRUE(log->Contains(LogLevel::Warning, "No object available & cannot grow pool: chips"));
  EXPECT_TRUE(Eval<bool>("c ~= nil and c ~= a and c ~= b"));
  Run("op:Release('chips', c)");
  EXPECT_TRUE(
      Eval<bool>("not c.activeSelf and c.transform.parent.sceneObject.name == 'ObjectPool'"));
  EXPECT_TRUE(Eval<bool>("op:GetPool('chips') == pool and op:GetPool('none') == nil"));
}

TEST_F(WidgetTest, PoolMistakesAreLoggedAndChangeNothing) {
  Run("LuaHelper.GetResManager():LoadPrefab('Lobby', 'ui', 'BarePanel', function(r) tpl = r[1] "
      "end)");
  ASSERT_TRUE(StepUntil("tpl ~= nil"));
  Run("op = LuaHelper.GetObjectPoolManager()\n"
      "op:CreatePool('empty', 0, tpl); op:CreatePool('negative', -3, tpl)\n"
      "other = op:CreatePool('other', 1, tpl)");
  EXPECT_EQ(pools->GetPool("negative")->idle_count(), 0);
  EXPECT_TRUE(Eval<bool>("op:Get('missing') == nil"));
  EXPECT_TRUE(log->Contains(LogLevel::Error, "Invalid pool name specified: missing"));
  Run("op:Release('missing', nil)");
  EXPECT_TRUE(log->Contains(LogLevel::Warning, "No pool available with name: missing"));
  Run("fresh = op:Get('empty')");
  EXPECT_TRUE(log->Contains(LogLevel::Warning, "No object available & cannot grow pool: empty"));
  EXPECT_TRUE(Eval<bool>("fresh ~= nil and fresh.activeSelf"));
  Run("other:ReturnObjectToPool('empty', fresh)");
  EXPECT_TRUE(log->Contains(LogLevel::Error, "Trying to add object to incorrect pool other "));
  EXPECT_TRUE(Eval<bool>("fresh.activeSelf")) << "the copy stays where it is";
  EXPECT_EQ(pools->GetPool("other")->idle_count(), 1);
}

TEST(ObjectPoolTest, GetsTheLastReleasedAndCallsBackOnEachWay) {
  engine::ScopedLogCapture log;
  std::vector<std::string> seen;
  assets::ObjectPool<int> pool([&](int& e) { seen.push_back("get " + std::to_string(e)); },
                               [&](int& e) { seen.push_back("release " + std::to_string(e)); });
  pool.Release(1);
  pool.Release(2);
  pool.Release(2);
  EXPECT_TRUE(log->Contains(LogLevel::Error,
                            "Internal error. Trying to destroy object that is already released "
                            "to pool."));
  EXPECT_EQ(pool.CountInactive(), 3);
  EXPECT_EQ(pool.Get(), 2);
  EXPECT_THAT(seen, ElementsAre("release 1", "release 2", "release 2", "get 2"));
  pool.Get();
  pool.Get();
  EXPECT_THROW(pool.Get(), std::logic_error);
}

}  // namespace
