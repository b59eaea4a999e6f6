// The shell's main job end to end, as scripts/run-demo runs it but in stepped mode: the demo
// spaces packed by hallpack, halldev's update and game servers on loopback, and the player on a
// fresh data folder, from the remote configuration to the second space's scripts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <glm/vec4.hpp>
#include <iterator>
#include <sstream>
#include <thread>
#include <utility>

#include "app/first_scene.h"
#include "app/input_script.h"
#include "app/player.h"
#include "assets/panel_manager.h"
#include "assets/sound_manager.h"
#include "core/controller.h"
#include "core/facade.h"
#include "core/message.h"
#include "engine/audio/audio_source.h"
#include "engine/bundle/texture_asset.h"
#include "engine/device.h"
#include "engine/input_feed.h"
#include "engine/log.h"
#include "engine/loop.h"
#include "engine/physics/camera.h"
#include "engine/render/offscreen_surface.h"
#include "engine/render/png_writer.h"
#include "engine/render/scene_renderer.h"
#include "engine/ui/text_label.h"
#include "engine/world.h"
#include "net/protocol_profile.h"
#include "platform/message_fifo.h"
#include "tests/support/audio_capture.h"
#include "tests/support/fresh_process.h"
#include "tests/support/temp_dir.h"
#include "tools/halldev/dev_certificates.h"
#include "tools/halldev/game_server.h"
#include "tools/halldev/reply_script.h"
#include "tools/halldev/update_server.h"
#include "tools/hallpack/hallpack.h"

namespace fs = std::filesystem;

namespace {

const fs::path kDemo = fs::path(HALLSHELL_SOURCE_DIR) / "demo";

void Pack(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  ASSERT_EQ(hallpack::Run(args, out, err), 0) << err.str();
}

// Records the status code of every "UpdateMessage".
struct StatusRecorder : core::IView {
  std::vector<int> codes;
  void OnMessage(const core::IMessage& message) override {
    if (auto* data = std::any_cast<std::vector<int32_t>>(&message.Body()); data && !data->empty())
      codes.push_back((*data)[0]);
  }
};

class DemoTest : public testing::Test {
 protected:
  // The hall goes with the test, before its servers do.
  ~DemoTest() override { engine::World::Get().Shutdown(); }
  void SetUp() override {
    // As scripts/run-demo: the package ships the lobby at 1.0, the server has 1.1 with one more
    // file, and the card game exists only on the server.
    Pack({(kDemo / "Lobby").string(), "--version", "1.0", "--shipped", Path("shipped"), "--package",
          Path("hall.apk"), "--quiet"});
    fs::copy(kDemo / "Lobby", dir.path() / "Lobby", fs::copy_options::recursive);
    dir.Write("Lobby/common/news.txt", "今日公告");
    Pack({Path("Lobby"), "--version", "1.1", "--server", Path("server"), "--quiet"});
    Pack({(kDemo / "Poker").string(), "--version", "1.0", "--server", Path("server"), "--quiet"});

    game = std::make_unique<halldev::GameServer>(
        halldev::ReplyScript::LoadFile((kDemo / "game-server.json").string()),
        halldev::GameServer::Options{});
    // As scripts/run-demo, the update server speaks TLS with halldev's development authority,
    // which the player is told to trust.
    tls = halldev::WriteDevelopmentTls(dir.path() / "tls", "127.0.0.1");
    StartUpdateServer(game->Port());
  }

  void StartUpdateServer(uint16_t game_port) {
    halldev::UpdateServer::Options update_options;
    update_options.loader = "127.0.0.1:" + std::to_string(game_port);
    update_options.tls = halldev::UpdateServer::ServerCertificate{tls.certificate, tls.key};
    update = std::make_unique<halldev::UpdateServer>(dir.path() / "server", update_options);
  }

  // The player options every demo run shares: a simulated Android phone with the shipped
  // package, a fresh data folder and the update server, whose authority it trusts.
  app::PlayerOptions DemoOptions() const {
    app::PlayerOptions options;
    options.data_folder = Path("data");
    options.platform = engine::Platform::Android;
    options.shipped_content_folder = Path("hall.apk");
    options.update_server = update->BaseUrl();
    options.ca_certificate_files = {tls.authority.string()};
    return options;
  }

  std::string Path(const std::string& relative) const { return (dir.path() / relative).string(); }

  // Steps frames (sleeping a little so the servers and workers get on) until the line appears,
  // giving up after a generous bound so a broken flow fails instead of hanging.
  bool StepUntilLogged(const std::string& line) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!log->Contains(line) && std::chrono::steady_clock::now() < give_up) {
      loop.Step(1.0 / 30);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return log->Contains(line);
  }

  // The whole log, for failure messages.
  std::string LogText() const {
    std::string text;
    for (auto& line : log->Lines()) text += line.text + "\n";
    return text;
  }

  // Index of the first log line holding the text, or -1.
  int LineOf(const std::string& text) const {
    const auto lines = log->Lines();
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].text.find(text) != std::string::npos) return static_cast<int>(i);
    return -1;
  }

  // The card game starts from the hall's button "进入牌桌" (at the bottom of the 540 x 960
  // screen), once the game server has signed the player in and the hall is up.
  void EnterTheCardGame() {
    ASSERT_TRUE(StepUntilLogged("avatar Nan dressed in")) << LogText();
    loop.Step(1.0 / 30);
    engine::InjectTap({270, 115});
  }

  app::ScopedPlayerRun player_run;
  testing_support::TempDir dir;
  engine::ScopedLogCapture log;
  engine::Loop loop{engine::World::Get()};
  halldev::DevelopmentTls tls;
  std::unique_ptr<halldev::GameServer> game;
  std::unique_ptr<halldev::UpdateServer> update;
};

TEST_F(DemoTest, TheHallComesUpLogsInAndStartsTheSecondSpace) {
  app::PlayerOptions options = DemoOptions();
  app::ConfigurePlayer(options);
  StatusRecorder status;
  core::Controller::Instance().RegisterViewCommand(&status, {"UpdateMessage"});

  engine::World::Get().LoadScene(0, [] { app::BuildFirstScene(); });
  ASSERT_NO_FATAL_FAILURE(EnterTheCardGame());
  ASSERT_TRUE(StepUntilLogged("Poker: the card game's scripts are running")) << LogText();
  // The lobby's one request to its back-end went over TLS to halldev and came back.
  ASSERT_TRUE(StepUntilLogged("hall service answered: player=demo&space=Lobby")) << LogText();
  EXPECT_TRUE(log->Contains("\"webUrl\":\"https://127.0.0.1:"));

  // The road, in order.
  const std::vector<std::string> road = {
      "\"loader\":\"127.0.0.1:",                             // the remote configuration
      "Main: the hall's scripts are running",                // "Main"
      "GameInstance.Initialize: the lobby is up",            // "GameInstance"."Initialize"
      "LoginNet: connected, sending the login",              // "OnSocketConnectSuccess"
      "LoginNet: login reply 1,2 user 10001: 欢迎来到大厅",  // the reply in "Receive"
      "Poker is ready",                                      // the updater's "OnResourceInited"
      "Poker: the card game's scripts are running",
  };
  int previous = -1;
  for (const auto& step : road) {
    const int at = LineOf(step);
    EXPECT_GT(at, previous) << step;
    previous = at;
  }
  // The lobby's status messages: copying, checking, downloading, finished, in that order.
  auto first = [&](int code) {
    auto it = std::find(status.codes.begin(), status.codes.end(), code);
    return it == status.codes.end() ? -1 : static_cast<int>(it - status.codes.begin());
  };
  EXPECT_GE(first(1), 0);
  EXPECT_GT(first(2), first(1));
  EXPECT_GT(first(3), first(2));
  EXPECT_GT(first(4), first(3));
  EXPECT_EQ(std::count(status.codes.begin(), status.codes.end(), 5), 0) << "no update failed";
  EXPECT_TRUE(fs::exists(dir.path() / "data/trq/Lobby/lobby_common.bundle"));
  // The loading screen's status line followed the messages to the last one, "finished" (the
  // card game has hidden the screen by now).
  engine::SceneObject* screen = nullptr;
  std::function<void(engine::Transform&)> find = [&](engine::Transform& node) {
    if (node.scene_object()->name() == "Load(Clone)") screen = node.scene_object();
    for (engine::Transform* child : node.children()) find(*child);
  };
  for (engine::Transform* root : engine::World::Get().root_transforms()) find(*root);
  ASSERT_NE(screen, nullptr);
  auto* tip = screen->transform().Find("Tip")->scene_object()->GetComponent<engine::TextLabel>();
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(tip->text, "正在解压资源（此过程不消耗流量）");

  engine::World::Get().Shutdown();
  EXPECT_TRUE(log->Contains(engine::LogLevel::Info, "~GameManager was destroyed"));
  EXPECT_FALSE(log->Contains(engine::LogLevel::Error, "failed"));
}

// The lobby's music, from its bundle "sound", reaches the audio device; its click effect is
// cached under the key buttons play by default.
TEST_F(DemoTest, TheLobbyPlaysItsMusicAndHasItsClick) {
  testing_support::DiskAudio device;
  app::PlayerOptions options = DemoOptions();
  app::ConfigurePlayer(options);
  engine::World::Get().LoadScene(0, [] { app::BuildFirstScene(); });
  ASSERT_TRUE(StepUntilLogged("lobby sounds loaded; music volume 1")) << LogText();
  auto* sound = core::AppFacade::Instance().GetManager<assets::SoundManager>("SoundManager");
  ASSERT_NE(sound, nullptr);
  auto* music = sound->music_player();
  ASSERT_TRUE(music->is_playing());
  EXPECT_EQ(music->clip, sound->GetClip("LobbyMusic"));
  EXPECT_GT(testing_support::Peak(device.Next(44100)), 3000);
  sound->PlayEffect(assets::SoundManager::kClickEffect);
  EXPECT_EQ(sound->effect_players().front()->clip, sound->GetClip("LobbyBtn"));
  EXPECT_TRUE(sound->effect_players().front()->is_playing());
  engine::World::Get().Shutdown();
}

// The card game's table on a 540 x 960 phone screen, entered from the hall as a player does.
class DemoCardTableTest : public DemoTest {
 protected:
  void OpenTheCardTable() {
    app::ConfigurePlayer(DemoOptions());
    engine::Device::Get().set_screen_size(540, 960);
    engine::World::Get().LoadScene(0, [] { app::BuildFirstScene(); });
    ASSERT_NO_FATAL_FAILURE(EnterTheCardGame());
    ASSERT_TRUE(StepUntilLogged("PokerTable: dealt 13 cards")) << LogText();
  }

  std::unique_ptr<engine::OffscreenSurface> surface = engine::OffscreenSurface::Create(540, 960);
  engine::SceneRenderer renderer{*surface};
};

// The card game's table, played as a player plays it: taps and a drag injected at the hand's
// cards on a 540 x 960 phone screen, read back from the picture.
TEST_F(DemoCardTableTest, TheCardTableDealsAHandThatThePlayerSelectsByTapAndDrag) {
  ASSERT_NO_FATAL_FAILURE(OpenTheCardTable());
  for (int i = 0; i < 90; ++i) loop.Step(1.0 / 30);  // the hand turns over

  // Card i (0..12) of the hand is 64 wide from x 10 + 38 i, the next card over all but its left
  // 38 pixels; from 70 to 158 above the bottom when lowered, 24 higher when raised.
  auto over = [](int i) { return glm::vec2(257 + (i - 6) * 38, 100); };
  auto step = [&] { loop.Step(1.0 / 30); };
  engine::InjectTap(over(0));
  step();
  step();
  engine::InjectPointerDown(over(3));
  step();
  for (int i = 4; i <= 6; ++i) {
    engine::InjectPointerMove(over(i) - glm::vec2(19, 0));
    step();
    engine::InjectPointerMove(over(i));
    step();
  }
  engine::InjectPointerUp(over(6));
  step();
  step();
  EXPECT_TRUE(log->Contains("PokerTable: 已选 1 张：黑桃A")) << LogText();
  EXPECT_TRUE(log->Contains("PokerTable: 已选 5 张：黑桃A 红桃4 方块5 梅花5 方块7")) << LogText();

  renderer.RenderFrame();
  const engine::Pixels pixels = surface->ReadScreen();
  const fs::path shot = fs::path(HALLSHELL_BINARY_DIR) / "tests" / "app" / "demo-card-table.png";
  engine::WritePng(shot.string(), pixels);
  // Above a lowered card's top edge (y 158) the raised cards' paper shows and the felt
  // elsewhere, looked at where neither neighbour, raised, covers the card (x 40 + 38 i).
  for (int i = 0; i < 13; ++i) {
    const bool raised = i == 0 || (i >= 3 && i <= 6);
    const std::uint8_t* p = pixels.at(40 + 38 * i, 960 - 170);
    EXPECT_EQ(p[0] > 200 && p[1] > 200, raised) << "card " << i << " in " << shot;
  }
  engine::World::Get().Shutdown();
}

// Above the last play a modelled 3D card turns over from its back to the ace of hearts; when the
// last play has turned, the sparkle plays twice under its effect controller, hides and calls the
// script back with its name.
TEST_F(DemoCardTableTest, TheCardTableTurnsItsModelledCardAndPlaysItsSparkleTwice) {
  ASSERT_NO_FATAL_FAILURE(OpenTheCardTable());
  const fs::path folder = fs::path(HALLSHELL_BINARY_DIR) / "tests" / "app";
  auto picture = [&](const std::string& name) {
    renderer.RenderFrame();
    engine::Pixels pixels = surface->ReadScreen();
    engine::WritePng((folder / ("demo-card-table-" + name + ".png")).string(), pixels);
    return pixels;
  };
  auto seconds = [&](double s) {
    for (int i = 0; i < static_cast<int>(s * 30 + 0.5); ++i) loop.Step(1.0 / 30);
  };
  // The modelled card spans x 193 to 347 and y 91 to 302 of the screen; its upper right is the
  // blue of the back before the turn and the white paper of the face after it.
  auto corner = [](const engine::Pixels& pixels) {
    const std::uint8_t* p = pixels.at(325, 125);
    return glm::ivec4(p[0], p[1], p[2], p[3]);
  };
  // The sparkle's warm glow and rays over the last play: orange to yellow, where the table shows
  // green felt, white paper and black or red pips (pink at their edges).
  auto glow = [](const engine::Pixels& pixels) {
    int warm = 0;
    for (int y = 360; y < 600; ++y)
      for (int x = 150; x < 390; ++x) {
        const std::uint8_t* p = pixels.at(x, y);
        warm += p[0] > 170 && p[1] > 110 && p[2] + 40 < p[1];
      }
    return warm;
  };

  seconds(0.5);
  const engine::Pixels back = picture("back");
  EXPECT_GT(corner(back).b, corner(back).r + 40);
  seconds(2.5);  // 3 s: the card has turned, the sparkle plays its first time
  const engine::Pixels face = picture("turned");
  EXPECT_GT(corner(face).r, 200);
  EXPECT_GT(corner(face).g, 200);
  EXPECT_GT(corner(face).b, 200);
  EXPECT_TRUE(log->Contains("PokerSparkle: shine ended play 1")) << LogText();
  EXPECT_FALSE(log->Contains("PokerSparkle: Sparkle(Clone) has played twice and is hidden"));
  const int playing = glow(face);
  seconds(1.5);  // 4.5 s: two plays of a second from 2 s
  const engine::Pixels after = picture("after-sparkle");
  EXPECT_TRUE(log->Contains("PokerSparkle: shine ended play 2")) << LogText();
  EXPECT_TRUE(log->Contains("spineState.Complete end")) << LogText();
  EXPECT_TRUE(log->Contains("PokerSparkle: Sparkle(Clone) has played twice and is hidden"))
      << LogText();
  EXPECT_GT(playing, 500) << "in " << folder;
  EXPECT_LT(glow(after), 50) << "in " << folder;
  engine::World::Get().Shutdown();
}

TEST_F(DemoTest, AGameServerThatRefusesLeavesTheLobbyRunning) {
  const uint16_t refused_port = game->Port();
  game.reset();  // nothing listens there any more
  StartUpdateServer(refused_port);
  app::PlayerOptions options = DemoOptions();
  app::ConfigurePlayer(options);
  engine::World::Get().LoadScene(0, [] { app::BuildFirstScene(); });
  ASSERT_TRUE(StepUntilLogged("LoginNet: could not connect")) << LogText();
  for (int i = 0; i < 30; ++i) loop.Step(1.0 / 30);
  EXPECT_GT(LineOf("GameInstance.Initialize"), 0);
  engine::World::Get().Shutdown();
  EXPECT_TRUE(log->Contains("~GameManager was destroyed"));
}

// The demo on a simulated Android phone whose host activity is the Java test host: the lobby's
// WeChat sign-in is answered from a Java thread, and a line written to the message FIFO reaches
// the lobby's WeChat.SuccessToWx too. A process starts the Java machine once: the test runs in a
// fresh process.
TEST_F(DemoTest, TheJavaHostAndTheMessageFifoAnswerTheLobbysWeChatSignIn) {
  testing_support::ExpectInAFreshProcess([this] {
    app::PlayerOptions options = DemoOptions();
    options.android_host = std::string(HALLSHELL_TEST_HOSTS_JAR) + ":TestHost";
    app::ConfigurePlayer(options);
    ASSERT_TRUE(app::StartAndroidHost(options)) << LogText();
    engine::World::Get().LoadScene(0, [] { app::BuildFirstScene(); });
    platform::MessageFifo messages(Path("messages"));
    ASSERT_TRUE(StepUntilLogged("WeChat.SuccessToWx: signed in, {\"code\":\"desktop-test-host\"}"))
        << LogText();
    EXPECT_GT(LineOf("WeChat.SuccessToWx"), LineOf("GameInstance.Initialize"));

    std::ofstream(Path("messages")) << "SuccessToWx {\"code\":\"typed by hand\"}\n";
    ASSERT_TRUE(StepUntilLogged("WeChat.SuccessToWx: signed in, {\"code\":\"typed by hand\"}"))
        << LogText();
    EXPECT_TRUE(log->Contains(engine::LogLevel::Info, "SuccessToWx  {\"code\":\"typed by hand\"}"));
    engine::World::Get().Shutdown();
  });
}

// A process starts the Java machine once: the test runs in a fresh process.
TEST(PlayerRunTest, AJavaHostThatCannotStartExitsWithStatusTwo) {
  testing_support::ExpectInAFreshProcess([] {
    testing_support::TempDir dir;
    app::PlayerOptions options;
    options.data_folder = (dir.path() / "data").string();
    options.platform = engine::Platform::Android;
    options.android_host = std::string(HALLSHELL_TEST_HOSTS_JAR) + ":NoSuchHost";
    options.frame_limit = 2;
    engine::ScopedLogCapture log;
    EXPECT_EQ(app::RunPlayer(options), 2);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error,
                              "--android-host: the host class NoSuchHost is not found"));
  });
}

TEST(PlayerRunTest, ARunLimitEndsInFailureWhenTheUpdateServerIsDown) {
  app::ScopedPlayerRun player_run;
  testing_support::TempDir dir;
  app::PlayerOptions options;
  options.data_folder = (dir.path() / "data").string();
  options.update_server = "http://127.0.0.1:9";  // the discard port: nothing answers
  options.frame_limit = 60;
  engine::ScopedLogCapture log;
  EXPECT_EQ(app::RunPlayer(options), 1);
  EXPECT_TRUE(
      log->Contains(engine::LogLevel::Error, "the lobby did not start within the run limit"));
  EXPECT_TRUE(log->Contains("~GameManager was destroyed"));
}

// The EGL vendor libraries are chosen when a process first uses EGL: the test runs in a fresh
// process.
TEST(PlayerRunTest, DrawingWithoutAGlDriverExitsWithStatusTwoNamingWhatIsMissing) {
  testing_support::ExpectInAFreshProcess([] {
    // An EGL without any vendor library: what a machine without Mesa's EGL looks like.
    setenv("__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent/egl_vendor.json", 1);
    testing_support::TempDir dir;
    app::PlayerOptions options;
    options.data_folder = (dir.path() / "data").string();
    options.screenshot_file = (dir.path() / "last.png").string();
    options.frame_limit = 2;
    engine::ScopedLogCapture log;
    EXPECT_EQ(app::RunPlayer(options), 2);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "cannot draw: EGL"));
    EXPECT_FALSE(std::filesystem::exists(options.screenshot_file));
  });
}

TEST(PlayerRunTest, ScreenshotsAreWrittenEveryNthFrameAndAtTheEnd) {
  app::ScopedPlayerRun player_run;
  testing_support::TempDir dir;
  app::PlayerOptions options;
  options.data_folder = (dir.path() / "data").string();
  options.update_server = "http://127.0.0.1:9";
  options.screenshot_file = (dir.path() / "last.png").string();
  options.screenshots_dir = (dir.path() / "frames").string();
  options.screenshot_every = 4;
  options.window_width = 90;
  options.window_height = 160;
  options.frame_limit = 9;
  app::RunPlayer(options);
  std::vector<std::string> frames;
  for (const auto& entry : std::filesystem::directory_iterator(options.screenshots_dir))
    frames.push_back(entry.path().filename().string());
  std::sort(frames.begin(), frames.end());
  EXPECT_EQ(frames, (std::vector<std::string>{"frame-000004.png", "frame-000008.png"}));
  std::ifstream last(options.screenshot_file, std::ios::binary);
  char signature[4] = {};
  last.read(signature, 4);
  EXPECT_EQ(std::string(signature + 1, 3), "PNG");
}

// The pixel at (x, y) from the top-left of a PNG file.
glm::ivec4 PixelOf(const std::string& png, int x, int y) {
  std::ifstream file(png, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), {});
  const auto texture = engine::TextureAsset::Decode("shot", bytes);
  const std::uint8_t* p =
      texture->rgba().data() + (static_cast<size_t>(y) * texture->width() + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

MATCHER_P(NearPixel, expected, "") {
  for (int i = 0; i < 4; ++i)
    if (std::abs(arg[i] - expected[i]) > 3) return false;
  return true;
}

TEST(PlayerRunTest, TheLogoAndThenTheLoadingScreenAreDrawnAsLaidOut) {
  app::ScopedPlayerRun player_run;
  testing_support::TempDir dir;
  app::PlayerOptions options;
  options.data_folder = (dir.path() / "data").string();
  options.update_server = "http://127.0.0.1:9";
  options.screenshot_file = (dir.path() / "last.png").string();
  options.screenshots_dir = (dir.path() / "frames").string();
  options.screenshot_every = 30;
  // A portrait screen: the canvas is 1080 units wide, a quarter pixel each.
  options.window_width = 270;
  options.window_height = 480;
  options.frame_limit = 100;  // the logo video ends after 3 seconds, at frame 90
  app::RunPlayer(options);
  const glm::ivec4 cream{250, 246, 236, 255}, stage{18, 23, 38, 255};
  // While the video plays: the logo picture (480 units, 120 pixels) in the middle of the stage.
  const std::string playing = (dir.path() / "frames" / "frame-000030.png").string();
  EXPECT_THAT(PixelOf(playing, 107, 205), NearPixel(cream));
  EXPECT_THAT(PixelOf(playing, 135, 60), NearPixel(stage));
  // The loading screen: the logo at 62% of the height, the bar at 12% from 10% to 90% of the
  // width, its fill at the bar's value from the left and the slot behind it.
  const std::string& last = options.screenshot_file;
  EXPECT_THAT(PixelOf(last, 107, 146), NearPixel(cream));
  EXPECT_THAT(PixelOf(last, 135, 300), NearPixel(stage));
  const int bar_row = 480 - static_cast<int>(0.12 * 480);
  EXPECT_THAT(PixelOf(last, 30, bar_row), NearPixel(glm::ivec4{242, 191, 64, 255}));
  EXPECT_THAT(PixelOf(last, 230, bar_row), NearPixel(glm::ivec4{51, 56, 77, 255}));
  EXPECT_THAT(PixelOf(last, 20, bar_row), NearPixel(stage));
  EXPECT_THAT(PixelOf(last, 250, bar_row), NearPixel(stage));
  // The first label ("祝您游戏愉快" while idle) stands just above the bar: white ink in its band,
  // around the centre.
  std::ifstream file(last, std::ios::binary);
  const auto picture = engine::TextureAsset::Decode(
      "last", std::vector<std::uint8_t>((std::istreambuf_iterator<char>(file)), {}));
  auto ink_in = [&](int top) {
    int ink = 0;
    for (int y = top; y < top + 16; ++y)
      for (int x = 100; x < 170; ++x) ink += picture->GetPixel(x, 479 - y).g > 0.4f;
    return ink;
  };
  EXPECT_GT(ink_in(bar_row - 28), 10);
  EXPECT_EQ(ink_in(bar_row - 60), 0);  // the bare stage above it
}

TEST(PlayerRunTest, ARefusedProtocolProfileStopsTheShellBeforeItStarts) {
  app::ScopedPlayerRun player_run;
  testing_support::TempDir dir;
  const std::string profile = dir.Write("profile.json", R"({"packetKey": 1})").string();
  setenv(net::ProtocolProfile::kEnvironmentVariable, profile.c_str(), 1);
  app::PlayerOptions options;
  options.data_folder = (dir.path() / "data").string();
  options.frame_limit = 10;
  engine::ScopedLogCapture log;
  const int status = app::RunPlayer(options);
  unsetenv(net::ProtocolProfile::kEnvironmentVariable);
  EXPECT_EQ(status, 2);
  EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "protocol profile " + profile + " refused"));
  EXPECT_FALSE(log->Contains("hallshell starting"));
}

TEST(PlayerRunTest, TheStartLineNamesTheDataPathAndTheShippedContent) {
  app::ScopedPlayerRun player_run;
  testing_support::TempDir dir;
  app::PlayerOptions options;
  options.data_folder = (dir.path() / "data").string();
  options.platform = engine::Platform::Android;
  options.shipped_content_folder = (dir.path() / "hall.apk").string();
  options.update_server = "http://127.0.0.1:9";
  options.frame_limit = 5;
  engine::ScopedLogCapture log;
  app::RunPlayer(options);
  EXPECT_TRUE(log->Contains("hallshell starting: platform android, data path " +
                            options.data_folder + "/trq/, shipped content jar:file://" +
                            options.shipped_content_folder + "!/assets/, update server "))
      << "the package is not the data folder";
}

// A run with a limit succeeds only when the lobby's "Main" and its own script both ran.
struct ScriptCase {
  const char* label;
  const char* file;  // below the lobby's source folder; empty: the demo as it is
  const char* text;
  int status;
};

std::ostream& operator<<(std::ostream& out, const ScriptCase& c) {
  return out << c.label;
}

class PlayerExitTest : public testing::TestWithParam<ScriptCase> {};

TEST_P(PlayerExitTest, StatusSaysWhetherTheLobbyScriptsRan) {
  app::ScopedPlayerRun player_run;
  testing_support::TempDir dir;
  fs::copy(kDemo / "Lobby", dir.path() / "Lobby", fs::copy_options::recursive);
  if (*GetParam().file) dir.Write(std::string("Lobby/") + GetParam().file, GetParam().text);
  Pack({(dir.path() / "Lobby").string(), "--version", "1.0", "--shipped",
        (dir.path() / "shipped").string(), "--server", (dir.path() / "server").string(),
        "--quiet"});
  halldev::UpdateServer update(dir.path() / "server", {});

  app::PlayerOptions options;
  options.data_folder = (dir.path() / "data").string();
  options.shipped_content_folder = (dir.path() / "shipped").string();
  options.update_server = update.BaseUrl();
  // Stepped frames outrun the loopback transfers by far; the limit leaves room for both.
  options.frame_limit = 150000;
  engine::ScopedLogCapture log;
  EXPECT_EQ(app::RunPlayer(options), GetParam().status);
  EXPECT_EQ(log->Contains(engine::LogLevel::Error, "the lobby did not start within the run limit"),
            GetParam().status == 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlayerExitTest,
                         testing::Values(ScriptCase{"Intact", "", "", 0},
                                         ScriptCase{"NoFunctionMain", "lua/Main.lua",
                                                    "-- defines nothing\n", 1},
                                         ScriptCase{"FailingMain", "lua/Main.lua",
                                                    "function Main() error('no') end\n", 1},
                                         ScriptCase{"FailingLobbyScript", "lua/Lobby/Lobby.lua",
                                                    "error('broken')\n", 1}),
                         [](const auto& info) { return std::string(info.param.label); });

// The hall the lobby opens once the game server has signed the player in, on a 540 x 960 phone:
// the avatar stage's picture in the lobby's AvatarPanel, its buttons pressed by injected taps,
// and the pixels drawn. The shell's loading screen stays up underneath it.
class DemoHallTest : public DemoTest {
 protected:
  // The hall goes while the surface it was drawn on is still there.
  ~DemoHallTest() override { engine::World::Get().Shutdown(); }
  // Screen pixels (from the bottom-left) of the panel's controls: canvas units halved.
  static constexpr glm::vec2 kOutfit1{79, 280}, kOutfit3{334, 280}, kMerge{142, 215},
      kShake{397, 215}, kSettings{480, 845}, kBack{270, 360};
  // Rows from the top: through the male body's hair (above the pop-up's window, whose top is at
  // row 300), and through the middle of the female body's dress.
  static constexpr int kHairRow = 258, kDressRow = 450;

  void OpenHall() {
    app::PlayerOptions options = DemoOptions();
    app::ConfigurePlayer(options);
    engine::Device::Get().set_screen_size(540, 960);
    engine::World::Get().LoadScene(0, [] { app::BuildFirstScene(); });
    ASSERT_TRUE(
        StepUntilLogged("avatar Nan dressed in Body, Hair, Shirt, Pants, merged into one "
                        "mesh"))
        << LogText();
    Steps(2);
  }
  void Steps(int frames) {
    for (int i = 0; i < frames; ++i) loop.Step(1.0 / 30);
  }
  void Tap(glm::vec2 at) {
    engine::InjectTap(at);
    Steps(2);
  }
  // A frame drawn now, also saved as build/tests/app/demo-hall-NAME.png.
  engine::Pixels Shot(const std::string& name) {
    renderer.RenderFrame();
    engine::Pixels pixels = surface->ReadScreen();
    const fs::path folder = fs::path(HALLSHELL_BINARY_DIR) / "tests" / "app";
    fs::create_directories(folder);
    engine::WritePng((folder / ("demo-hall-" + name + ".png")).string(), pixels);
    return pixels;
  }
  static glm::ivec3 At(const engine::Pixels& pixels, int x, int row) {
    const std::uint8_t* p = pixels.at(x, row);
    return {p[0], p[1], p[2]};
  }
  // The largest colour step between neighbouring pixels of a row, across the hair's edges.
  static int SharpestStep(const engine::Pixels& pixels, int row) {
    int sharpest = 0;
    for (int x = 150; x < 390; ++x)
      for (int c = 0; c < 3; ++c)
        sharpest = std::max(sharpest, std::abs(pixels.at(x + 1, row)[c] - pixels.at(x, row)[c]));
    return sharpest;
  }
  engine::Camera* StageCamera() const {
    engine::SceneObject* stage = engine::World::Get().FindObject("AvatarStage");
    return stage ? stage->transform().Find("Camera")->scene_object()->GetComponent<engine::Camera>()
                 : nullptr;
  }
  // The draw calls of the bodies: a frame's calls less those of the same frame with the stage's
  // camera seeing nothing.
  int BodyDrawCalls() {
    engine::Camera* camera = StageCamera();
    renderer.RenderFrame();
    const int with_body = renderer.draw_calls();
    const int mask = std::exchange(camera->culling_mask, 0);
    renderer.RenderFrame();
    camera->culling_mask = mask;
    return with_body - renderer.draw_calls();
  }
  int TimesLogged(const std::string& line) const {
    int count = 0;
    for (const auto& logged : log->Lines()) count += logged.text == line;
    return count;
  }

  std::unique_ptr<engine::OffscreenSurface> surface = engine::OffscreenSurface::Create(540, 960);
  engine::SceneRenderer renderer{*surface};
};

TEST_F(DemoHallTest, TheAvatarStageIsDrawnInTheHallOverTheLoadingScreen) {
  OpenHall();
  ASSERT_NE(StageCamera(), nullptr);
  const engine::Pixels hall = Shot("signed-in");
  // The stage's backdrop beside the body, and the dark hair on its head.
  const glm::ivec3 backdrop = At(hall, 60, 400), hair = At(hall, 265, kHairRow);
  EXPECT_NEAR(backdrop.r, 237, 4);
  EXPECT_NEAR(backdrop.g, 219, 4);
  EXPECT_NEAR(backdrop.b, 184, 4);
  EXPECT_LT(hair.r, 80);
  EXPECT_GT(hair.r, hair.b);
  // The loading screen is still there, under the hall, and the login screen is gone.
  EXPECT_NE(engine::World::Get().FindObject("Load(Clone)"), nullptr);
  EXPECT_EQ(engine::World::Get().FindObject("LoginPanel"), nullptr);
  engine::World::Get().Shutdown();
}

TEST_F(DemoHallTest, AnOutfitButtonDressesTheBodyAndTheMergeChangesOnlyTheDrawCalls) {
  OpenHall();
  const engine::Pixels shirt = Shot("shirt");
  Tap(kOutfit3);
  ASSERT_EQ(TimesLogged("avatar Nv dressed in Body, Hair, Dress, merged into one mesh"), 1)
      << LogText();
  Steps(3);
  const engine::Pixels merged = Shot("dress-merged");
  // The striped pink dress where the blue-and-white shirt was; its button is marked as worn.
  const glm::ivec3 dress = At(merged, 270, kDressRow), before = At(shirt, 270, kDressRow);
  EXPECT_GT(dress.r, 200);
  EXPECT_GT(dress.b, dress.g);
  EXPECT_GT(std::abs(dress.r - before.r) + std::abs(dress.g - before.g), 60);
  const glm::ivec3 worn = At(merged, 334 - 50, 960 - 280), other = At(merged, 79 - 50, 960 - 280);
  EXPECT_GT(worn.g, worn.r + 50);
  EXPECT_GT(other.b, other.g + 30);
  EXPECT_EQ(BodyDrawCalls(), 1) << "the merged body";

  Tap(kMerge);  // off: the same outfit again, its three parts drawn one by one
  ASSERT_EQ(TimesLogged("avatar Nv dressed in Body, Hair, Dress"), 1) << LogText();
  Steps(3);
  const engine::Pixels parts = Shot("dress-parts");
  EXPECT_EQ(BodyDrawCalls(), 3);
  // The same picture: merging moves the parts' textures into one atlas and nothing else. The
  // stage's picture is compared pixel by pixel (the controls below it show the switch).
  int differing = 0;
  for (int row = 180; row < 630; ++row)
    for (int x = 40; x < 500; ++x)
      for (int c = 0; c < 3; ++c)
        differing += std::abs(merged.at(x, row)[c] - parts.at(x, row)[c]) > 24;
  EXPECT_LT(differing, 50) << "of 207,000 pixels";

  Tap(kMerge);
  EXPECT_EQ(TimesLogged("avatar Nv dressed in Body, Hair, Dress, merged into one mesh"), 2);
  EXPECT_EQ(BodyDrawCalls(), 1);
  EXPECT_FALSE(log->Contains(engine::LogLevel::Error, "combineMesh"));
  engine::World::Get().Shutdown();
}

TEST_F(DemoHallTest, TheShakeButtonJittersTheStageAndTheSettingsPopUpBlursIt) {
  OpenHall();
  engine::Camera* camera = StageCamera();
  ASSERT_NE(camera, nullptr);
  // About half a second of jitter, then the viewport is back in its place.
  engine::InjectTap(kShake);
  int moved = 0;
  for (int i = 0; i < 15; ++i) {
    loop.Step(1.0 / 30);
    moved += camera->viewport.x != 0 || camera->viewport.y != 0;
  }
  EXPECT_GT(moved, 8) << "frames of 15 with the stage's viewport moved";
  Steps(6);
  EXPECT_EQ(camera->viewport.x, 0);
  EXPECT_EQ(camera->viewport.y, 0);

  const int sharp = SharpestStep(Shot("sharp"), kHairRow);
  EXPECT_GT(sharp, 120) << "the hair's edges against the backdrop";
  Tap(kSettings);
  auto* panels = core::AppFacade::Instance().GetManager<assets::PanelManager>("PanelManager");
  for (int i = 0; i < 2000 && panels->StackedNames().empty(); ++i) {
    Steps(1);  // the pop-up's template loads on the bundle workers
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_THAT(panels->StackedNames(), testing::ElementsAre("SettingsPopUp"));
  Steps(2);
  const engine::Pixels covered = Shot("settings");
  // Behind the pop-up's dimming (a 0.62 black veil) sharp edges would keep 38% of their step;
  // the blurred stage keeps far less.
  EXPECT_LT(SharpestStep(covered, kHairRow), sharp * 38 / 100 / 2);
  EXPECT_GT(At(covered, 270, 480).r, 240) << "the pop-up's window";

  Tap(kBack);
  EXPECT_TRUE(panels->StackedNames().empty());
  Steps(1);
  EXPECT_GT(SharpestStep(Shot("uncovered"), kHairRow), 120) << "sharp again";
  engine::World::Get().Shutdown();
}

// The input file the headless demo plays presses through the hall as its log says: its events
// keep their spacing, moved to start half a second after the hall came up.
TEST_F(DemoHallTest, TheDemosInputFilePressesThroughTheHallIntoTheCardTable) {
  OpenHall();
  std::vector<app::TimedInput> events = app::LoadInputScript((kDemo / "lobby-input.json").string());
  ASSERT_FALSE(events.empty());
  const double shift = engine::World::Get().clock().time() + 0.5 - events.front().at;
  for (auto& event : events) event.at += shift;
  app::InputPlayback playback(std::move(events));
  loop.set_before_frame([&](double frame_time) { playback.DeliverDue(frame_time); });
  ASSERT_TRUE(StepUntilLogged("PokerTable: dealt 13 cards")) << LogText();
  EXPECT_TRUE(playback.finished());
  const std::vector<std::string> road = {
      "avatar Nan dressed in Body, Hair, Jacket, Pants, Hat, merged into one mesh",
      "avatar Nv dressed in Body, Hair, Dress, merged into one mesh",
      "avatar Nv dressed in Body, Hair, Dress",
      "avatar Nv dressed in Body, Hair, Coat, Dress, Ribbon, merged into one mesh",
      "SettingsPopUp: closed",
      "Poker: the card game's scripts are running",
  };
  int previous = LineOf("avatar Nan dressed in Body, Hair, Shirt, Pants");
  for (const auto& step : road) {
    int at = -1;
    const auto lines = log->Lines();
    for (int i = previous + 1; i < static_cast<int>(lines.size()) && at < 0; ++i)
      if (lines[i].text == step) at = i;
    EXPECT_GT(at, previous) << step;
    previous = std::max(previous, at);
  }
  engine::World::Get().Shutdown();
}

}  // namespace
