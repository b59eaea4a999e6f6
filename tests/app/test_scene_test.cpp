// The developer test scene runs the demo's card game alone: its scripts start, the network
// simulator hands them the recorded commands, and no server is involved.
#include <gtest/gtest.h>

#include <filesystem>

#include <chrono>
#include <thread>

#include "app/options.h"
#include "app/player.h"
#include "engine/input_feed.h"
#include "engine/log.h"
#include "engine/loop.h"
#include "engine/scene_object.h"
#include "engine/template_instantiation.h"
#include "engine/ui/ui_geometry.h"
#include "engine/world.h"

namespace {

TEST(TestSceneTest, TheDemoGameSpaceRunsOnTheSimulatorsRecordedCommands) {
  app::ScopedPlayerRun player_run;
  app::PlayerOptions options;
  options.data_folder = (std::filesystem::path(HALLSHELL_SOURCE_DIR) / "demo").string();
  options.test_scene = "Poker";
  options.update_server = "http://127.0.0.1:9";  // nothing answers there; nothing must ask
  options.frame_limit = 5;
  engine::ScopedLogCapture log;
  EXPECT_EQ(app::RunPlayer(options), 0);
  EXPECT_TRUE(log->Contains("Poker: the card game's scripts are running"));
  EXPECT_TRUE(log->Contains("NetSimulator Awake NetSimulator"));
  EXPECT_TRUE(log->Contains("NetSimulator: 2 recorded commands"));
  EXPECT_TRUE(log->Contains("Poker: seated at table 7 as banker"));
  EXPECT_FALSE(log->Contains(engine::LogLevel::Error, ""));
  // The space's templates are built with the hall's component types.
  for (const char* type : {"RectTransform", "Canvas", "Image", "Button", "SkeletonImage"})
    EXPECT_TRUE(engine::ComponentFactory::Get().Has(type)) << type;
}

// The simulator's panel as a script writer uses it: a button pressed by the pointer at its
// place on the screen reaches the module "NetSimulator".
TEST(TestSceneTest, ThePanelsButtonsWorkByPointer) {
  app::ScopedPlayerRun player_run;
  app::PlayerOptions options;
  options.data_folder = (std::filesystem::path(HALLSHELL_SOURCE_DIR) / "demo").string();
  options.test_scene = "Poker";
  engine::ScopedLogCapture log;
  app::ConfigurePlayer(options);
  engine::Loop loop(engine::World::Get());
  app::LoadPlayerScene(options, {});
  auto step = [&](int frames) {
    for (int i = 0; i < frames; ++i) loop.Step(1.0 / 30);
  };
  step(10);
  auto centre_of = [](std::string name) {
    engine::SceneObject* panel = engine::World::Get().FindObject("NetSimulator");
    engine::Transform* element =
        panel ? panel->transform().Find(name.insert(0, "Background/")) : nullptr;
    if (!element) return glm::vec2(-1);
    const auto placed = engine::PlaceOnScreen(*element);
    return placed ? placed->rect.center() * placed->scale_factor : glm::vec2(-1);
  };
  // The recorded commands marked "auto", from the button.
  log->Clear();
  engine::InjectTap(centre_of("autoPackage"));
  step(2);
  EXPECT_TRUE(log->Contains("NetSimulator: delivering"));
  // A tap beside the buttons presses none.
  log->Clear();
  engine::InjectTap(centre_of("autoPackage") + glm::vec2(0, 400));
  step(2);
  EXPECT_FALSE(log->Contains("NetSimulator: delivering"));
  engine::World::Get().Shutdown();
}

}  // namespace
