// The demo lobby's login screen and settings pop-up as a player meets them: the space packed by
// hallpack from demo/Lobby, its own panel scripts, taps and typing injected as input at the
// controls' places on a 540 x 960 portrait screen, and the pixels drawn.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/audio/audio_source.h"
#include "engine/input_feed.h"
#include "engine/physics/camera.h"
#include "engine/render/offscreen_surface.h"
#include "engine/render/png_writer.h"
#include "engine/render/scene_renderer.h"
#include "tests/assets/panel_fixture.h"

namespace {

using engine::LogLevel;

// Canvas units (1080 x 1920, kept by its width) to screen pixels from the bottom-left.
glm::vec2 Screen(float x, float y) {
  return {x / 2, y / 2};
}

class DemoLoginTest : public panels_test::PanelTest {
 protected:
  DemoLoginTest()
      : PanelTest(std::filesystem::path(HALLSHELL_SOURCE_DIR) / "demo" / "Lobby", {540, 960}) {
    scaler->reference_resolution = {1080, 1920};
    scaler->match = 0;
    auto* stage = engine::SceneObject::Create("Stage Camera")->AddComponent<engine::Camera>();
    stage->background_color = {0, 0, 0, 1};
    // The lobby's own panel registry, as its Main.lua defines it, over the demo's scripts.
    Run("for _, name in ipairs({'LoginPanel', 'SettingsPopUp'}) do\n"
        "  package.preload['Lobby/Panels/' .. name] = assert(loadfile('" HALLSHELL_SOURCE_DIR
        "/demo/Lobby/lua/Lobby/Panels/' .. name .. '.lua'))\n"
        "end\n"
        "function Panels.Require(name) return require('Lobby/Panels/' .. name) end");
    Run("LuaHelper.GetSoundManager():LoadAudioClip('Lobby', 'sound', {'Btn'}, function() "
        "clicks_loaded = true end)");
    EXPECT_TRUE(StepUntil("clicks_loaded == true"));
  }
  void Tap(glm::vec2 canvas) {
    const glm::vec2 at = Screen(canvas.x, canvas.y);
    engine::InjectPointerDown(at);
    Frame();
    engine::InjectPointerUp(at);
    Frame();
  }
  // The pixel at canvas units (x, y) in a frame drawn now (saved to build/tests/render).
  glm::ivec4 PixelAt(glm::vec2 canvas) {
    renderer->RenderFrame();
    const engine::Pixels pixels = surface->ReadScreen();
    const auto folder = std::filesystem::path(HALLSHELL_BINARY_DIR) / "tests" / "render";
    std::filesystem::create_directories(folder);
    engine::WritePng((folder / ("DemoLogin-" + std::to_string(++frames) + ".png")).string(),
                     pixels);
    const glm::vec2 at = Screen(canvas.x, canvas.y);
    const std::uint8_t* p = pixels.at(static_cast<int>(at.x), 959 - static_cast<int>(at.y));
    return {p[0], p[1], p[2], p[3]};
  }
  int PlayingEffects() const {
    int count = 0;
    for (auto* player : sound->effect_players()) count += player->is_playing();
    return count;
  }
  static bool Near(glm::ivec4 a, glm::ivec4 b) {
    for (int i = 0; i < 3; ++i)
      if (std::abs(a[i] - b[i]) > 4) return false;
    return true;
  }

  int frames = 0;
  std::unique_ptr<engine::OffscreenSurface> surface = engine::OffscreenSurface::Create(540, 960);
  std::unique_ptr<engine::SceneRenderer> renderer =
      std::make_unique<engine::SceneRenderer>(*surface);
};

TEST_F(DemoLoginTest, ThePlayerSignsInAndOpensAndClosesTheSettings) {
  const glm::ivec4 orange{245, 148, 41, 255}, card_blue{36, 46, 77, 255}, cream{247, 242, 230, 255};
  Run("LuaHelper.GetPanelManager():ShowPanel('Lobby', 'ui', 'LoginPanel', function(panel) "
      "require('Lobby/Panels/LoginPanel').Bind(panel); login = panel end)");
  ASSERT_TRUE(StepUntil("login ~= nil"));
  EXPECT_TRUE(Near(PixelAt({300, 620}), orange)) << "the sign-in button";
  EXPECT_TRUE(Near(PixelAt({140, 960}), card_blue));

  Tap({540, 1150});  // the account field
  engine::InjectText("player1");
  Frame();
  Tap({540, 620});  // the sign-in button: the edit ends, then the click
  EXPECT_TRUE(log->Contains(LogLevel::Info, "LoginPanel: account player1"));
  EXPECT_TRUE(log->Contains(LogLevel::Info, "LoginPanel: signing in as \"player1\""));
  EXPECT_EQ(PlayingEffects(), 1) << "the click effect";
  Tap({195, 1020});  // the remember box
  EXPECT_TRUE(log->Contains(LogLevel::Info, "LoginPanel: remember the account: false"));
  Tap({160 + 0.25f * 760, 830});  // a quarter along the music volume
  EXPECT_NEAR(sound->GetVolume("BackSound"), 0.25f, 0.02f);

  Tap({960, 1830});  // the settings button
  for (int i = 0; i < 2000 && panels->StackedNames().empty(); ++i) {
    Frame();  // the pop-up's template loads on the bundle workers
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_THAT(panels->StackedNames(), testing::ElementsAre("SettingsPopUp"));
  EXPECT_TRUE(log->Contains(LogLevel::Info, "LoginPanel: covered"));
  EXPECT_TRUE(Near(PixelAt({140, 960}), cream)) << "the pop-up's window over the login card";
  const glm::ivec4 dimmed = PixelAt({40, 960});
  EXPECT_LT(dimmed.b, 40) << "the dimmed login screen beside the window";

  Tap({540, 720});  // back
  EXPECT_TRUE(log->Contains(LogLevel::Info, "SettingsPopUp: closed"));
  EXPECT_TRUE(log->Contains(LogLevel::Info, "LoginPanel: uncovered"));
  EXPECT_TRUE(Near(PixelAt({140, 960}), card_blue));
  EXPECT_FALSE(log->Contains(LogLevel::Error, ""));
}

}  // namespace
