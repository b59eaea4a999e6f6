#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <glm/vec2.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "assets/gui_camera.h"
#include "assets/object_pool_manager.h"
#include "assets/panel_manager.h"
#include "assets/resource_manager.h"
#include "assets/sound_manager.h"
#include "content/template_components.h"
#include "core/facade.h"
#include "engine/audio/audio_output.h"
#include "engine/device.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/loop.h"
#include "engine/paths.h"
#include "engine/prefs.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/ui_events.h"
#include "engine/world.h"
#include "scripting/behaviours/lua_panel_behaviour.h"
#include "scripting/lua_manager.h"
#include "tests/assets/content_builder.h"
#include "tests/support/lua_eval.h"
#include "tests/support/temp_dir.h"
#include "tools/hallpack/hallpack.h"

namespace panels_test {

// A panel template: a root filling its layer, with the panel component unless `bare`; its box
// "Frame" in one colour, `inset` canvas units in from every side, and a button "Sure" of `button`
// units a side in the middle.
inline std::string PanelTemplate(const std::string& name, const std::string& color, bool bare,
                                 int inset, int button = 100) {
  const std::string panel = bare ? "" : R"(,{"type": "LuaPanelBehaviour"})";
  const std::string size = std::to_string(-2 * inset);
  const std::string side = std::to_string(button);
  return R"({"name": ")" + name + R"(", "layer": 5,
    "components": [
      {"type": "RectTransform", "properties": {"anchorMin": [0, 0], "anchorMax": [1, 1],
        "sizeDelta": [10, 10]}})" +
         panel + R"(],
    "children": [{"name": "Frame", "layer": 5, "components": [
      {"type": "RectTransform", "properties": {"anchorMin": [0, 0], "anchorMax": [1, 1],
        "sizeDelta": [)" +
         size + ", " + size + R"(]}},
      {"type": "Image", "properties": {"color": )" +
         color + R"(}}],
      "children": [{"name": "Sure", "layer": 5, "components": [
        {"type": "RectTransform", "properties": {"sizeDelta": [)" +
         side + ", " + side + R"(]}},
        {"type": "Image", "properties": {"color": [1, 1, 1, 1]}},
        {"type": "Button"}]}]}]})";
}

// The space "Lobby" packed by hallpack into the data path of a simulated phone, with the panel
// templates in its bundle "ui"; a running Lua host whose Panels.Require hands out tables that
// note every notification in the Lua list `events` ("LoginPanel Display"); the UI camera with its
// canvas and layers; and the managers as the application registers them.
class PanelTest : public testing::Test {
 protected:
  engine::ScopedPaths paths;
  engine::ScopedDevice device;
  engine::ScopedPrefs prefs;
  engine::ScopedFixedStep fixed_step{engine::World::Get().clock(), 1.0 / 30};

  // Packs the test's templates, or the space source folder `space` when one is given.
  explicit PanelTest(std::filesystem::path space = {}, glm::ivec2 screen = {200, 200}) {
    engine::Device::Get().set_platform(engine::Platform::Android);
    engine::Device::Get().set_screen_size(screen.x, screen.y);
    engine::Paths::Get().set_persistent_folder(dir.str());
    engine::Paths::Get().set_data_folder(dir.str() + "/app");
    // No sound device: effects play on the sound manager's players all the same.
    engine::AudioOutput::Get().Close();
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    engine::Prefs::Get().Open(dir.path() / "prefs.json");
    content::InstallBuiltinTemplates();
    scripting::RegisterPanelTemplateType();
    Pack(space);

    auto* host = engine::SceneObject::Create("GameManager");
    auto& facade = core::AppFacade::Instance();
    lua = facade.AddManager<scripting::LuaManager>("LuaManager");
    Run(R"(
      events = {}
      local function note(...) events[#events + 1] = table.concat({...}, " ") end
      Panels = {}
      function Panels.Require(name)
        if name == "Broken" then error("no script for Broken") end
        local panel = {}
        panel.Awake = function(go) note(name, "Awake", go.name) end
        for _, event in ipairs({"Display", "TopPush", "TopPop", "Hiding", "OnDestroy"}) do
          panel[event] = function(...)
            assert(select('#', ...) == 0, event .. " takes no arguments")
            note(name, event)
          end
        end
        return panel
      end
      function TakeEvents()
        local taken = table.concat(events, "\n")
        events = {}
        return taken
      end)");
    scaler = assets::AddGuiCamera(5);
    scaler->reference_resolution = glm::vec2(screen);
    panels = facade.AddManager<assets::PanelManager>("PanelManager");
    resources = facade.AddManager<assets::ResourceManager>("ResourceManager");
    sound = facade.AddManager<assets::SoundManager>("SoundManager");
    pools = facade.AddManager<assets::ObjectPoolManager>("ObjectPoolManager");
    (void)host;
    Run("pm = LuaHelper.GetPanelManager()");
    Run("LuaHelper.GetResManager():Initialize('Lobby', function() ready = true end)");
    EXPECT_TRUE(StepUntil("ready == true"));
  }
  ~PanelTest() override {
    world.LoadScene(0, {});
    engine::UiEvents::Get().Reset();
    engine::AudioOutput::Get().Close();
    engine::Input::Get().Reset();
    for (const char* name :
         {"PanelManager", "ResourceManager", "SoundManager", "ObjectPoolManager", "LuaManager"})
      core::AppFacade::Instance().RemoveManager(name);
  }

  // The templates of the bundle "ui": normal panels, two pop-ups, a top panel, a template
  // without a panel component, and one whose Panels.Require fails.
  void WriteTemplates(const std::filesystem::path& ui) {
    assets_testing::WriteFile(ui / "LoginPanel.template.json",
                              PanelTemplate("LoginPanel", "[0, 0, 1, 1]", false, 0));
    assets_testing::WriteFile(ui / "ShopPanel.template.json",
                              PanelTemplate("ShopPanel", "[0, 1, 1, 1]", false, 0));
    assets_testing::WriteFile(ui / "SettingsPopUp.template.json",
                              PanelTemplate("SettingsPopUp", "[1, 0, 0, 1]", false, 40, 20));
    assets_testing::WriteFile(ui / "MailPopUp.template.json",
                              PanelTemplate("MailPopUp", "[1, 1, 0, 1]", false, 40));
    assets_testing::WriteFile(ui / "NoticeTop.template.json",
                              PanelTemplate("NoticeTop", "[0, 1, 0, 1]", false, 70, 20));
    assets_testing::WriteFile(ui / "BarePanel.template.json",
                              PanelTemplate("BarePanel", "[1, 1, 1, 1]", true, 0));
    assets_testing::WriteFile(ui / "Broken.template.json",
                              PanelTemplate("Broken", "[1, 1, 1, 1]", false, 0));
  }

  void Pack(std::filesystem::path source) {
    if (source.empty()) {
      source = dir.path() / "src" / "Lobby";
      assets_testing::WriteFile(source / "lua" / "Main.lua", "-- the space's scripts\n");
      WriteTemplates(source / "ui");
    }
    const std::vector<std::string> args = {
        source.string(), "--version", "1.0", "--shipped", (dir.path() / "trq").string(), "--quiet"};
    std::ostringstream out, err;
    ASSERT_EQ(hallpack::Run(args, out, err), 0) << err.str();
  }

  void Run(const std::string& code) { testing_support::RunLua(*lua->state(), code); }
  template <class T>
  T Eval(const std::string& expression) {
    return testing_support::EvalLua<T>(*lua->state(), expression);
  }
  std::string ErrorOf(const std::string& code) {
    return testing_support::LuaErrorOf(*lua->state(), code);
  }
  // The notifications since the last call, one per line.
  std::vector<std::string> Events() {
    const std::string text = Eval<std::string>("TakeEvents()");
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  void Frame() { loop.Step(1.0 / 30); }
  // Steps frames until the Lua condition holds; bundle opens and asset loads finish on workers.
  bool StepUntil(const std::string& condition) {
    for (int i = 0; i < 2000; ++i) {
      if (Eval<bool>(condition)) return true;
      Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return Eval<bool>(condition);
  }
  // Shows a panel of the bundle "ui" and waits until its function ran; the panel is then the Lua
  // global `shown[asset]`.
  void Show(const std::string& asset) {
    Run("shown = shown or {}; pm:ShowPanel('Lobby', 'ui', '" + asset + "', function(p) shown['" +
        asset + "'] = p or false end)");
    ASSERT_TRUE(StepUntil("shown['" + asset + "'] ~= nil")) << asset;
    Run("shown['" + asset + "'] = nil");
  }
  engine::SceneObject* PanelObject(const std::string& asset) {
    return engine::World::Get().FindObject(asset);
  }

  engine::ScopedLogCapture log;
  testing_support::TempDir dir;
  engine::World& world = engine::World::Get();
  engine::Loop loop{world};
  scripting::LuaManager* lua = nullptr;
  assets::PanelManager* panels = nullptr;
  assets::ResourceManager* resources = nullptr;
  assets::SoundManager* sound = nullptr;
  assets::ObjectPoolManager* pools = nullptr;
  engine::CanvasScaler* scaler = nullptr;
};

}  // namespace panels_test
