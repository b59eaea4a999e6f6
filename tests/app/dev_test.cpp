// The script writer's loop: a space run straight from its source folder (--dev), its scripts
// reloaded as they change, and script errors shown on screen.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "app/dev/collapsing_log_sink.h"
#include "app/dev/dev_spaces.h"
#include "app/dev/error_screen.h"
#include "app/options.h"
#include "app/player.h"
#include "core/facade.h"
#include "engine/bundle/builtin_resources.h"
#include "engine/bundle/texture_asset.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/loop.h"
#include "engine/world.h"
#include "scripting/lua_manager.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using ::testing::HasSubstr;

namespace {

constexpr const char* kRules =
    "Rules = {}\nfunction Rules.Greeting() return 'one' end\nreturn Rules\n";

// A game space "Game" whose script tells what it greets with, also after each reload.
void WriteGameSpace(const testing_support::TempDir& dir, const std::string& extra = "") {
  dir.Write("Game/lua/Game/Rules.lua", kRules);
  dir.Write("Game/lua/Game/Game.lua",
            "require 'Game/Rules'\n"
            "function OnDevReload(kind, name)\n"
            "  Util.Log('reloaded ' .. kind .. ' ' .. name .. ': ' .. Rules.Greeting())\n"
            "end\n"
            "Util.Log('game: ' .. Rules.Greeting())\n" +
                extra);
  dir.Write("Game/common/notice.txt", "hello");
  // The test scene's network simulator asks for its module.
  dir.Write("Game/lua/NetSimulator.lua", "return {}\n");
}

class DevRunTest : public testing::Test {
 protected:
  void Start(const std::string& extra = "") {
    WriteGameSpace(dir, extra);
    options.data_folder = (dir.path() / "data").string();
    options.dev_spaces = {(dir.path() / "Game").string()};
    app::ConfigurePlayer(options);
    spaces = app::StartDevelopmentRun(options);
    ASSERT_EQ(app::LoadPlayerScene(options, spaces), "Game");
    Steps(3);
  }
  void TearDown() override {
    engine::World::Get().Shutdown();
    engine::BuiltinResources::SetDefaultRoot({});
  }
  // Frames, with a little time for the file system's notices.
  void Steps(int frames) {
    for (int i = 0; i < frames; ++i) {
      loop.Step(1.0 / 30);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  int Count(const std::string& fragment) const {
    const auto lines = log->Lines();
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const auto& line) {
      return line.text.find(fragment) != std::string::npos;
    }));
  }
  std::string LogText() const {
    std::string text;
    for (const auto& line : log->Lines()) text += line.text + "\n";
    return text;
  }
  app::ErrorScreen* Screen() const {
    engine::SceneObject* object = engine::World::Get().FindObject("Script Error");
    return object ? object->GetComponent<app::ErrorScreen>() : nullptr;
  }
  void RunLua(const std::string& code) {
    auto* lua = core::AppFacade::Instance().GetManager<scripting::LuaManager>("LuaManager");
    ASSERT_NE(lua, nullptr);
    lua->state()->Run(code, "test");
  }

  testing_support::TempDir dir;
  app::ScopedPlayerRun player_run;
  engine::ScopedLogCapture log;
  engine::Loop loop{engine::World::Get()};
  app::PlayerOptions options;
  std::vector<app::DevSpace> spaces;
};

TEST_F(DevRunTest, RunsTheSpaceFromItsSourceFolderAndReloadsAChangedScript) {
  Start();
  ASSERT_TRUE(log->Contains("game: one")) << LogText();
  dir.Write("Game/lua/Game/Rules.lua",
            "Rules = {}\nfunction Rules.Greeting() return 'two' end\nreturn Rules\n");
  Steps(6);
  EXPECT_TRUE(log->Contains("dev: Game/Rules.lua reloaded")) << LogText();
  EXPECT_TRUE(log->Contains("reloaded script Game/Rules: two")) << LogText();
  ASSERT_NE(Screen(), nullptr);
  EXPECT_FALSE(Screen()->showing());
}

TEST_F(DevRunTest, AScriptThatDoesNotCompileKeepsTheOldCodeAndIsShown) {
  Start();
  dir.Write("Game/lua/Game/Rules.lua", "Rules = {}\nfunction Rules.Greeting( return 'two' end\n");
  Steps(6);
  EXPECT_TRUE(log->Contains(engine::LogLevel::Error,
                            "dev: Game/Rules.lua was not reloaded, the old code keeps running: "
                            "Game/Rules.lua:2:"))
      << LogText();
  EXPECT_EQ(Count("reloaded script"), 0);
  RunLua("Util.Log('still ' .. Rules.Greeting())");
  EXPECT_TRUE(log->Contains("still one"));
  ASSERT_NE(Screen(), nullptr);
  EXPECT_TRUE(Screen()->showing());
  EXPECT_THAT(Screen()->text(), HasSubstr("Game/Rules.lua:2:"));
}

TEST_F(DevRunTest, ABurstOfChangesIsOneReloadOfTheLastText) {
  Start();
  for (int i = 2; i <= 5; ++i)
    dir.Write("Game/lua/Game/Rules.lua", "Rules = {}\nfunction Rules.Greeting() return '" +
                                             std::to_string(i) + "' end\nreturn Rules\n");
  Steps(6);
  EXPECT_EQ(Count("reloaded script Game/Rules"), 1) << LogText();
  EXPECT_TRUE(log->Contains("reloaded script Game/Rules: 5"));
}

TEST_F(DevRunTest, ARemovedScriptAndAChangedAssetAreTold) {
  Start();
  fs::remove(dir.path() / "Game/lua/Game/Rules.lua");
  dir.Write("Game/common/notice.txt", "changed");
  Steps(6);
  EXPECT_TRUE(log->Contains(engine::LogLevel::Warning,
                            "dev: Game/Rules.lua was removed; what it defined stays loaded"))
      << LogText();
  EXPECT_TRUE(log->Contains("reloaded asset Game/common/notice: one")) << LogText();
  RunLua("Util.Log('still ' .. Rules.Greeting())");
  EXPECT_TRUE(log->Contains("still one"));
}

TEST_F(DevRunTest, AScriptFailingInEveryFrameGivesOneScreenThatCountsTheRest) {
  Start(
      "local timers = LuaHelper.GetTimerManager()\n"
      "timers:AddTimerEvent(TimerInfo.New('Boom', function() error('boom in the frame') end))\n"
      "timers:StartTimer(0.01)\n");
  Steps(10);
  ASSERT_NE(Screen(), nullptr);
  ASSERT_TRUE(Screen()->showing()) << LogText();
  EXPECT_THAT(Screen()->text(), HasSubstr("boom in the frame"));
  EXPECT_THAT(Screen()->text(), HasSubstr("stack traceback:"));
  EXPECT_THAT(Screen()->text(), HasSubstr("more errors since"));
  // Dismissed by a click, the game goes on and the next error shows it again.
  engine::Input::Get().SetPointerButton(true);
  Steps(1);
  engine::Input::Get().SetPointerButton(false);
  EXPECT_FALSE(Screen()->showing());
  Steps(2);
  EXPECT_TRUE(Screen()->showing()) << Count("boom in the frame");
}

struct BadDevRun {
  const char* label;
  void (*make)(const testing_support::TempDir& dir);
  std::vector<std::string> folders;
  const char* error;
};

const BadDevRun kBadDevRuns[] = {
    {"NotAFolder", [](const testing_support::TempDir&) {}, {"missing"}, "missing is not a folder"},
    {"NoScripts",
     [](const testing_support::TempDir& d) { d.Write("Art/common/a.txt", "x"); },
     {"Art"},
     "Art is not a space: it has no lua/ folder of scripts"},
    {"TwoSpacesOfOneName",
     [](const testing_support::TempDir& d) {
       d.Write("a/Game/lua/x.lua", "");
       d.Write("b/Game/lua/x.lua", "");
     },
     {"a/Game", "b/Game"},
     "two spaces are named Game"},
};

class BadDevRunTest : public testing::TestWithParam<BadDevRun> {};

TEST_P(BadDevRunTest, IsRefusedNamingTheFolder) {
  testing_support::TempDir dir;
  GetParam().make(dir);
  std::vector<std::string> folders;
  for (const auto& folder : GetParam().folders) folders.push_back((dir.path() / folder).string());
  try {
    app::PrepareDevSpaces(folders, dir.path() / "data");
    FAIL() << "accepted";
  } catch (const std::runtime_error& e) {
    EXPECT_THAT(e.what(), HasSubstr(GetParam().error));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, BadDevRunTest, testing::ValuesIn(kBadDevRuns),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(DevLayoutTest, ARealFolderInTheWayIsNotReplaced) {
  testing_support::TempDir dir;
  dir.Write("Game/lua/x.lua", "");
  dir.Write("data/Game/lua/kept.lua", "mine");
  EXPECT_THROW(app::PrepareDevSpaces({(dir.path() / "Game").string()}, dir.path() / "data"),
               std::runtime_error);
  EXPECT_TRUE(fs::exists(dir.path() / "data/Game/lua/kept.lua"));
  engine::BuiltinResources::SetDefaultRoot({});
}

// The error screen in the player's own picture: a space whose script fails at start-up.
TEST(DevPlayerTest, TheErrorScreenIsDrawnOverTheGame) {
  app::ScopedPlayerRun player_run;
  testing_support::TempDir dir;
  dir.Write("Game/lua/Game/Game.lua", "local t = nil\nUtil.Log(t.field)\n");
  dir.Write("Game/lua/NetSimulator.lua", "return {}\n");
  app::PlayerOptions options;
  options.data_folder = (dir.path() / "data").string();
  options.dev_spaces = {(dir.path() / "Game").string()};
  options.frame_limit = 5;
  options.window_width = 270;
  options.window_height = 480;
  options.screenshot_file = (dir.path() / "shot.png").string();
  engine::ScopedLogCapture log;
  app::RunPlayer(options);
  ASSERT_TRUE(fs::exists(options.screenshot_file));
  std::ifstream file(options.screenshot_file, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), {});
  const auto picture = engine::TextureAsset::Decode("shot", bytes);
  // The screen's dark red over the whole picture, and the white ink of its text.
  const glm::vec4 middle = picture->GetPixel(picture->width() / 2, picture->height() / 2);
  EXPECT_GT(middle.r, 0.25f);
  EXPECT_LT(middle.g, 0.1f);
  int ink = 0;
  for (int y = 0; y < picture->height(); ++y)
    for (int x = 0; x < picture->width(); ++x)
      if (picture->GetPixel(x, y).g > 0.5f) ++ink;
  EXPECT_GT(ink, 20);
  EXPECT_TRUE(log->Contains("attempt to index local 't'"));
  engine::BuiltinResources::SetDefaultRoot({});
}

TEST(CollapsingLogSinkTest, AnErrorRepeatedIsWrittenOnceThenCounted) {
  auto capture = std::make_shared<engine::CaptureSink>();
  app::CollapsingLogSink sink(capture);
  for (int i = 0; i < 1000; ++i) {
    sink.Write(engine::LogLevel::Error, "Update failed: boom\nstack traceback: ...");
    sink.Write(engine::LogLevel::Info, "a frame");
  }
  sink.Write(engine::LogLevel::Error, "another");
  std::vector<std::string> errors;
  for (const auto& line : capture->Lines())
    if (line.level == engine::LogLevel::Error) errors.push_back(line.text);
  EXPECT_THAT(errors, testing::ElementsAre("Update failed: boom\nstack traceback: ...",
                                           "(repeated 10 times) Update failed: boom",
                                           "(repeated 100 times) Update failed: boom", "another"));
  EXPECT_EQ(capture->Lines().size(), errors.size() + 1000);
}

}  // namespace
