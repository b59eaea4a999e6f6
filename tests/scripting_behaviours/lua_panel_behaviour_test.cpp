// The panel component: its table from Panels.Require, its notifications, and Lua functions bound
// to the panel's controls, with the click effect through the sound manager.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/sound_host.h"
#include "engine/ui/button.h"
#include "engine/ui/slider.h"
#include "engine/ui/toggle.h"
#include "scripting/behaviours/lua_panel_behaviour.h"
#include "tests/scripting_behaviours/behaviour_fixture.h"
#include "tests/support/lua_eval.h"

using behaviours_test::BehaviourTest;
using engine::LogLevel;
using scripting::LuaPanelBehaviour;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// The sound manager as the panels see it: each effect asked for goes into the Lua journal, so
// its place among the Lua calls shows.
class JournalSound : public core::Manager, public core::SoundHost {
 public:
  void PlayEffect(const std::string& name) override {
    core::AppFacade::Instance()
        .GetManager<scripting::LuaManager>("LuaManager")
        ->CallFunction("Note", {"effect " + name});
  }
};

// Panels.Require(name) hands out a recording table (see recorder.lua) that also notes the panel
// notifications; "Broken" raises an error; "Number" returns a number.
class PanelBehaviourTest : public BehaviourTest {
 protected:
  PanelBehaviourTest() {
    core::AppFacade::Instance().AddManager<JournalSound>("SoundManager");
    Run(R"(
      Panels = {}
      function Panels.Require(name)
        Note("Require " .. name)
        if name == "Broken" then error("no panel script") end
        if name == "Number" then return 7 end
        local t = Recording(name)
        for _, event in ipairs({"Display", "TopPush", "TopPop", "Hiding"}) do
          t[event] = function(...) Note(name .. " " .. event .. " " .. select('#', ...)) end
        end
        live[name] = t
        return t
      end
      -- A control function that notes its arguments.
      function Bound(tag)
        return function(...)
          local parts = {tag}
          for i = 1, select('#', ...) do parts[#parts + 1] = Describe((select(i, ...))) end
          Note(table.concat(parts, " "))
        end
      end)");
  }
  ~PanelBehaviourTest() override { core::AppFacade::Instance().RemoveManager("SoundManager"); }

  // A panel "Login" with a button "Sure", a slider "Volume" and a toggle "Remember" below it,
  // bound to the Lua globals `panel`, `sure`, `volume`, `remember`.
  LuaPanelBehaviour* MakePanel(const std::string& name = "Login") {
    auto* root = engine::SceneObject::Create(name);
    auto* panel = root->AddComponent<LuaPanelBehaviour>();
    sure = engine::SceneObject::Create("Sure", &root->transform())->AddComponent<engine::Button>();
    volume =
        engine::SceneObject::Create("Volume", &root->transform())->AddComponent<engine::Slider>();
    remember =
        engine::SceneObject::Create("Remember", &root->transform())->AddComponent<engine::Toggle>();
    SetGlobal("panel", panel);
    SetGlobal("sure", sure->scene_object());
    SetGlobal("volume", volume->scene_object());
    SetGlobal("remember", remember->scene_object());
    SetGlobal("plain", engine::SceneObject::Create("Plain", &root->transform()));
    return panel;
  }

  engine::Button* sure = nullptr;
  engine::Slider* volume = nullptr;
  engine::Toggle* remember = nullptr;
};

TEST_F(PanelBehaviourTest, BindsTheTableOfItsBareNameAndForwardsTheNotificationsWithoutArguments) {
  auto* original = MakePanel();
  EXPECT_THAT(Take(),
              ElementsAre("Require Login", "Login Awake Login nil", "Login OnEnable nil nil"));
  engine::SceneObject* copy = world.Instantiate(*original->scene_object());
  EXPECT_THAT(Take(), ElementsAre("Require Login", "Login Awake Login(Clone) nil",
                                  "Login OnEnable nil nil"));
  auto* panel = copy->GetComponent<LuaPanelBehaviour>();
  panel->Hiding();
  EXPECT_FALSE(copy->active_self());
  panel->Display();
  EXPECT_TRUE(copy->active_self());
  panel->TopPush();
  panel->TopPop();
  EXPECT_THAT(Take(),
              ElementsAre("Login Hiding 0", "Login OnDisable nil nil", "Login OnEnable nil nil",
                          "Login Display 0", "Login TopPush 0", "Login TopPop 0"));
}

TEST_F(PanelBehaviourTest, ATableIsOnlyTakenFromWorkingRequires) {
  struct Case {
    const char* luafile;
    const char* logged;  // the error logged, or nullptr
  };
  for (const Case& c :
       {Case{"Broken", "warnning:"}, Case{"Number", nullptr}, Case{"none", nullptr}}) {
    auto* object = engine::SceneObject::Create("Panel");
    object->SetActive(false);
    auto* panel = object->AddComponent<LuaPanelBehaviour>();
    panel->luafile = c.luafile;
    object->SetActive(true);
    EXPECT_FALSE(panel->luaScript) << c.luafile;
    if (c.logged) {
      EXPECT_TRUE(log->Contains(LogLevel::Error, c.logged)) << c.luafile;
      EXPECT_TRUE(log->Contains(LogLevel::Error, "no panel script")) << c.luafile;
    }
    panel->Display();  // reaches no Lua, and nothing fails
    EXPECT_TRUE(object->active_self());
  }
  EXPECT_THAT(Take(), ElementsAre("Require Broken", "Require Number"));
}

TEST_F(PanelBehaviourTest, AClickCallsTheFunctionWithTheControlAndItsParameterThenPlaysTheEffect) {
  MakePanel();
  Take();
  Run("panel:AddClick(sure, Bound('clicked'))");
  sure->Press();
  EXPECT_THAT(Take(), ElementsAre("clicked Sure nil", "effect LobbyBtn"));
  Run("panel:AddClick(sure, Bound('again'), {tag = 'x'}, true, 'Coin')");
  Run("function Bound2() return function(go, p) Note('param ' .. p.tag) end end");
  Run("panel:AddClick(sure, Bound2(), {tag = 'x'}, false)");
  sure->Press();
  EXPECT_THAT(Take(), ElementsAre("param x")) << "the second binding replaced the first, silently";
  Run("panel:AddClick(sure, Bound('coin'), 5, true, 'Coin')");
  sure->Press();
  EXPECT_THAT(Take(), ElementsAre("coin Sure 5", "effect Coin"));
}

TEST_F(PanelBehaviourTest, SlidersAndTogglesHandTheirNewValueOnAndSoundEveryChange) {
  MakePanel();
  Take();
  Run("panel:AddSlider(volume, Bound('volume'), 'music')");
  Run("panel:AddToggle(remember, Bound('remember'), nil, false)");
  volume->set_value(0.25f);
  volume->set_value(0.5f);
  remember->set_is_on(false);
  EXPECT_THAT(Take(), ElementsAre("volume Volume 0.25 \"music\"", "effect LobbyBtn",
                                  "volume Volume 0.5 \"music\"", "effect LobbyBtn",
                                  "remember Remember false nil"));
}

TEST_F(PanelBehaviourTest, AMissingControlIsWarnedAboutAndItsEmptyBindingIsReplacedLater) {
  struct Case {
    const char* add;
    const char* warning;
  };
  auto* panel = MakePanel();
  Take();
  for (const Case& c : {Case{"AddClick", "you nedd add Button Component!"},
                        Case{"AddSlider", "you nedd add Slider Component!"},
                        Case{"AddToggle", "you nedd add Toggle Component!"}}) {
    log->Clear();
    Run(std::string("panel:") + c.add + "(plain, Bound('never'))");
    EXPECT_TRUE(log->Contains(LogLevel::Warning, c.warning)) << c.add;
    EXPECT_EQ(panel->binding_count(), 1) << "the function is recorded all the same";
  }
  Run("panel:AddClick(sure, Bound('sure'))");
  EXPECT_EQ(panel->binding_count(), 2);
}

TEST_F(PanelBehaviourTest, EmptyControlsOrFunctionsBindNothing) {
  auto* panel = MakePanel();
  for (const char* call :
       {"panel:AddClick(nil, Bound('x'))", "panel:AddClick(sure, nil)", "panel:AddSlider(nil, nil)",
        "panel:RemoveEvent(nil)", "panel:RemoveEventBeforeAdd(nil)"}) {
    log->Clear();
    Run(call);
    EXPECT_EQ(panel->binding_count(), 0) << call;
  }
  Run("panel:AddToggle(nil, Bound('x'))");
  EXPECT_TRUE(log->Contains(LogLevel::Warning, "GameObject or LuaFunction is null"));
  sure->Press();
  EXPECT_EQ(sure->onClick.listener_count(), 0);
}

TEST_F(PanelBehaviourTest, RemovedAndClearedBindingsReachNoLuaFunction) {
  auto* panel = MakePanel();
  Run("panel:AddClick(sure, Bound('sure'))");
  Run("panel:AddSlider(volume, Bound('volume'))");
  Run("panel:RemoveEvent(sure)");
  Take();
  sure->Press();
  volume->set_value(1);
  EXPECT_THAT(Take(), ElementsAre("volume Volume 1 nil", "effect LobbyBtn"));
  EXPECT_EQ(sure->onClick.listener_count(), 1) << "the listener stays, reaching nothing";
  Run("panel:ClearEvent()");
  volume->set_value(0);
  EXPECT_THAT(Take(), IsEmpty());
  EXPECT_EQ(panel->binding_count(), 0);
  Run("panel:AddClick(sure, Bound('new'))");
  Run("panel:RemoveEventBeforeAdd(sure)");
  EXPECT_EQ(sure->onClick.listener_count(), 0) << "the run-time listeners are taken off";
}

TEST_F(PanelBehaviourTest, ADestroyedPanelReleasesItsFunctionsAndTableEvenWhenOnDestroyFails) {
  auto* panel = MakePanel();
  Run("panel:AddClick(sure, Bound('sure'))");
  Run("live.Login.OnDestroy = function() Note('OnDestroy'); error('refused') end");
  Take();
  const auto held = panel->shared_from_this();
  const auto button = sure->shared_from_this();
  world.Destroy(panel);
  Frame();
  EXPECT_THAT(Take(), ElementsAre("Login OnDisable nil nil", "OnDestroy"));
  EXPECT_FALSE(Logged(LogLevel::Error)) << "the error in OnDestroy is swallowed";
  EXPECT_TRUE(Ask("Collected", "Login"));
  sure->Press();
  EXPECT_THAT(Take(), IsEmpty());
}

TEST_F(PanelBehaviourTest, ArgumentsThatFitNoFormRaiseTheBindingError) {
  MakePanel();
  for (const char* op : {"AddClick", "AddSlider", "AddToggle"}) {
    const std::string error = testing_support::LuaErrorOf(
        *lua->state(), std::string("panel:") + op + "('Sure', Bound('x'))");
    EXPECT_THAT(error, testing::HasSubstr(
                           std::string("invalid arguments to method: LuaPanelBehaviour.") + op));
  }
}

}  // namespace
