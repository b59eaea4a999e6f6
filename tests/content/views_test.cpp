#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "app/composition.h"
#include "content/app_view.h"
#include "content/builtin_templates.h"
#include "content/logo.h"
#include "content/tip.h"
#include "content/update_settings.h"
#include "core/app_const.h"
#include "core/facade.h"
#include "core/game_manager.h"
#include "engine/audio/audio_source.h"
#include "engine/bundle/audio_clip_asset.h"
#include "engine/device.h"
#include "engine/log.h"
#include "engine/loop.h"
#include "engine/paths.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/rect_layout.h"
#include "engine/ui/slider.h"
#include "engine/ui/text_label.h"
#include "engine/ui/video_player.h"
#include "engine/world.h"
#include "tests/support/audio_capture.h"
#include "tests/support/content_server.h"
#include "tests/support/temp_dir.h"

namespace {

using content::AppView;
using core::GameManager;

// A loading screen like "Local/Load": the progress view with its bar and two labels.
engine::SceneObject* MakeLoadingScreen(bool active) {
  auto* screen = engine::SceneObject::Create("Load");
  // The object stays inactive while it is put together, so that the view does not start before its
  // slider and labels are assigned below.
  screen->SetActive(false);
  auto* bar =
      engine::SceneObject::Create("Bar", &screen->transform())->AddComponent<engine::Slider>();
  auto* text =
      engine::SceneObject::Create("Text", &screen->transform())->AddComponent<engine::TextLabel>();
  auto* tip =
      engine::SceneObject::Create("Tip", &screen->transform())->AddComponent<engine::TextLabel>();
  auto* layout = screen->AddComponent<engine::RectLayout>();
  // Anchors from (0, 0) to (1, 1) stretch the screen over its whole parent. With a size offset of
  // zero it then has exactly the parent's size, which a logo test checks on the copy.
  layout->anchor_min = {0, 0};
  layout->anchor_max = {1, 1};
  auto* view = screen->AddComponent<AppView>();
  view->slider = bar;
  view->text = text;
  view->tip = tip;
  // This comes last because activation lets the view run. Templates pass false and stay idle, and
  // only their copies come to life.
  screen->SetActive(active);
  return screen;
}

// The no-network dialog like "Local/Tip", with its button "Sure".
engine::SceneObject* MakeDialog() {
  auto* dialog = engine::SceneObject::Create("TipDialog");
  dialog->SetActive(false);
  engine::SceneObject::Create("Sure", &dialog->transform())->AddComponent<engine::Button>();
  dialog->AddComponent<content::Tip>();
  return dialog;
}

// The first number selects the state. The two that may follow are the files done and the files in
// the pass, so {3, 2, 4} is state 3 with 2 of 4 files done.
void SendStatus(std::vector<int32_t> data) {
  core::AppFacade::Instance().SendMessageCommand("UpdateMessage", std::move(data));
}
// The fraction covers the current file alone, from 0 to 1. The view combines it with the counts of
// the last status message.
void SendProgress(float fraction) {
  core::AppFacade::Instance().SendMessageCommand("UpdateProgress", fraction);
}

// Fixture with an active loading screen and a network that counts as present. Messages change the
// labels and the bar only when a frame runs, so a test sends first, then calls Redraw or steps the
// loop, then reads.
class AppViewTest : public testing::Test {
 protected:
  AppViewTest() {
    // The flag is static and another test may have left it false, which would replace the expected
    // texts with the network warning.
    GameManager::isNetwork = true;
    screen = MakeLoadingScreen(true);
    view = screen->GetComponent<AppView>();
  }
  // One frame with no time passing, so the idle animation does not move the bar.
  void Redraw() { loop.Step(0); }
  float Bar() const { return view->slider->value(); }
  std::string Text() const { return view->text->text; }
  std::string Tip() const { return view->tip->text; }

  engine::Loop loop{engine::World::Get()};
  engine::SceneObject* screen = nullptr;
  AppView* view = nullptr;
};

// The idle bar gains 0.05 per second: it starts at 0.15 and reads 0.20 after one second. It is
// compared with a tolerance because the sum is built from float steps.
TEST_F(AppViewTest, StartsAtFifteenPercentAndIdlesWhileThereIsNothingToReport) {
  EXPECT_FLOAT_EQ(Bar(), 0.15f);
  loop.Step(1.0);
  EXPECT_EQ(Text(), "祝您游戏愉快");
  EXPECT_NEAR(Bar(), 0.20f, 1e-5);
}

// One status message and what the screen must show one frame later. The name becomes part of the
// test's name, so it may hold only letters, digits and underscores.
struct StatusCase {
  const char* name;
  std::vector<int32_t> data;
  const char* tip;
  const char* text;
  float bar;
};

class StatusTest : public AppViewTest, public testing::WithParamInterface<StatusCase> {};

// Redraw passes no time, so a state without counts leaves the bar at exactly its starting 0.15.
TEST_P(StatusTest, ShowsTheStatusTextsAndBar) {
  SendStatus(GetParam().data);
  Redraw();
  EXPECT_EQ(Tip(), GetParam().tip);
  EXPECT_EQ(Text(), GetParam().text);
  EXPECT_FLOAT_EQ(Bar(), GetParam().bar);
}

// With counts, the bar is done divided by total: {1, 1, 4} gives 0.25 and the text "25.00%". A
// total of 0 must give 0 rather than a division by zero. States without a percentage keep the
// greeting, and the unknown state 9 clears the tip even though it brings counts.
INSTANTIATE_TEST_SUITE_P(
    Statuses, StatusTest,
    testing::Values(StatusCase{"copying", {1, 1, 4}, "正在初始化游戏", "25.00%", 0.25f},
                    StatusCase{"checking", {2}, "正在检测资源", "祝您游戏愉快", 0.15f},
                    StatusCase{"loading", {3, 2, 4}, "正在加载资源", "50.00%", 0.5f},
                    StatusCase{"loading_no_files", {3, 0, 0}, "正在加载资源", "0.00%", 0.0f},
                    StatusCase{"failed", {5}, "游戏更新失败请重新启动游戏", "祝您游戏愉快", 0.15f},
                    StatusCase{"unknown", {9, 1, 1}, "", "祝您游戏愉快", 0.15f}),
    [](const auto& info) { return std::string(info.param.name); });

// Two finished files plus half of the third out of four give (2 + 0.5) / 4 = 0.625.
TEST_F(AppViewTest, TheBarMovesThroughTheCurrentFilesShareOfThePass) {
  SendStatus({3, 2, 4});
  SendProgress(0.5f);
  Redraw();
  EXPECT_FLOAT_EQ(Bar(), 0.625f);
  EXPECT_EQ(Text(), "62.50%");
}

// Without a status message there is no file total to divide by, so the 0.7 is not shown and the
// bar stays at 0.
TEST_F(AppViewTest, ProgressBeforeAnyPassShowsLoadingAtZero) {
  SendProgress(0.7f);
  Redraw();
  EXPECT_EQ(Tip(), "正在加载资源");
  EXPECT_FLOAT_EQ(Bar(), 0.0f);
  EXPECT_EQ(Text(), "0.00%");
}

// State 4 ignores its counts for the text and lets the bar run by itself. The first message fixes
// the pass at one file and the second completes it, so the bar is full when the loop begins. Ten
// steps of one second at 0.05 each then bring it from 0 to 0.5.
TEST_F(AppViewTest, AfterTheUpdateTheBarLoopsSlowlyFromZero) {
  SendStatus({3, 0, 1});
  SendStatus({4, 1, 1});
  loop.Step(0.1);
  EXPECT_EQ(Tip(), "正在解压资源（此过程不消耗流量）");
  EXPECT_EQ(Text(), "祝您游戏愉快");
  EXPECT_FLOAT_EQ(Bar(), 0.0f) << "1 and more restarts at 0";
  for (int i = 0; i < 10; ++i) loop.Step(1.0);
  EXPECT_NEAR(Bar(), 0.5f, 1e-4);
}

// The status sets the bar to 1 / 2 = 0.5, and the second that passes adds nothing to it. Only the
// text differs from the connected case, where a percentage would stand.
TEST_F(AppViewTest, WithoutNetworkTheFirstLabelAsksToCheckItAndTheBarStays) {
  GameManager::isNetwork = false;
  SendStatus({3, 1, 2});
  loop.Step(1.0);
  EXPECT_EQ(Text(), "网络异常请您确认网络");
  EXPECT_FLOAT_EQ(Bar(), 0.5f);
}

// A frame runs between Destroy and the message, so the removal has been carried out by then. The
// test has no value to compare: it passes when sending does not crash.
TEST_F(AppViewTest, ADestroyedViewHearsNothingMore) {
  engine::World::Get().Destroy(screen);
  Redraw();
  SendStatus({1, 0, 1});  // would reach a destroyed view if it had stayed registered
  SUCCEED();
}

// The choice depends on width divided by height. Up to and including 0.625 the tall reference
// 1080x1920 is used with match 0, above it 1536x2048 with match 1. The last two cases sit on
// either side of that edge: 1000 / 1600 is exactly 0.625, and 1000 / 1599 is just over it.
TEST(LogoCanvasTest, FitsTheReferenceResolutionToTheScreensShape) {
  struct Case {
    int width, height;
    float reference_width, reference_height, match;
  };
  for (const Case& c : {Case{1080, 2340, 1080, 1920, 0}, Case{1536, 2048, 1536, 2048, 1},
                        Case{1280, 720, 1536, 2048, 1}, Case{1000, 1600, 1080, 1920, 0},
                        Case{1000, 1599, 1536, 2048, 1}}) {
    engine::CanvasScaler scaler;
    content::Logo::FitCanvas(scaler, c.width, c.height);
    EXPECT_EQ(scaler.reference_resolution.x, c.reference_width) << c.width << "x" << c.height;
    EXPECT_EQ(scaler.reference_resolution.y, c.reference_height) << c.width << "x" << c.height;
    EXPECT_EQ(scaler.match, c.match) << c.width << "x" << c.height;
  }
}

// The first scene with the logo view: the manager host, the logo with its canvas and a video of
// one second, and built-in templates for the loading screen and the dialog.
class LogoTest : public testing::Test {
 protected:
  core::ScopedAppConst app_const;
  content::ScopedUpdateSettings update_settings;
  engine::ScopedPaths paths;
  engine::ScopedDevice device;
  core::ScopedStartUp start_up;
  content::ScopedBuiltinTemplateLoader template_loader;

  // The first scene goes with the test.
  ~LogoTest() override { engine::World::Get().Shutdown(); }
  LogoTest() {
    engine::Paths::Get().set_persistent_folder(temp.str() + "/device");
    engine::Paths::Get().set_shipped_content_folder(temp.str() + "/shipped");
    engine::Device::Get().set_screen_size(1080, 2340);
    load_template = MakeLoadingScreen(false);
    tip_template = MakeDialog();
    content::SetBuiltinTemplateLoader(
        [this](const std::string& path) -> engine::Ref<engine::SceneObject> {
          if (path == "Local/Load") return load_template;
          if (path == "Local/Tip") return tip_template;
          return nullptr;
        });
  }

  // `sound`: the logo's own sound source, with a clip that plays when it is created.
  void Start(engine::Reachability network, bool test_mode = false, bool sound = false) {
    engine::Device::Get().set_reachability_override(network);
    app::ComposeShell();
    host = engine::SceneObject::Create(core::AppFacade::kManagerHostName);
    auto* object = engine::SceneObject::Create("Logo");
    object->SetActive(false);
    if (sound) {
      logo_sound = object->AddComponent<engine::AudioSource>();
      logo_sound->clip = engine::AudioClipAsset::Decode(
          "logo", testing_support::WavBytes(1, 8000, std::vector<float>(8000, 0.5f)));
    }
    auto* canvas = object->AddComponent<engine::CanvasScaler>();
    object->AddComponent<engine::VideoPlayer>()->duration = 1.0;
    logo = object->AddComponent<content::Logo>();
    logo->Canvas = canvas;
    logo->manager = host;
    logo->Test = test_mode;
    object->SetActive(true);
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) loop.Step(1.0 / 30);
  }
  engine::SceneObject* Shown(const std::string& name) const {
    engine::Transform* found = logo->transform().Find(name + "(Clone)");
    return found ? found->scene_object() : nullptr;
  }

  testing_support::TempDir temp;
  engine::Loop loop{engine::World::Get()};
  engine::SceneObject* load_template = nullptr;
  engine::SceneObject* tip_template = nullptr;
  engine::SceneObject* host = nullptr;
  content::Logo* logo = nullptr;
  engine::AudioSource* logo_sound = nullptr;
  engine::ScopedLogCapture log;
};

TEST_F(LogoTest, StopsItsOwnSoundSourceWhenItIsCreated) {
  Start(engine::Reachability::NotReachable, false, true);
  EXPECT_FALSE(logo_sound->is_playing());
  EXPECT_NE(core::AppFacade::Instance().GetManager<GameManager>("GameManager"), nullptr);
}

TEST_F(LogoTest, StartsTheShellFitsTheCanvasAndWaitsForTheVideo) {
  Start(engine::Reachability::NotReachable);
  EXPECT_NE(core::AppFacade::Instance().GetManager<GameManager>("GameManager"), nullptr);
  auto* canvas = logo->Canvas.get();
  EXPECT_EQ(canvas->reference_resolution.y, 1920);
  EXPECT_EQ(canvas->match, 0);
  Frames(20);
  EXPECT_FALSE(GameManager::flag) << "the video has not ended yet";
  EXPECT_EQ(Shown("Load"), nullptr);
}

TEST_F(LogoTest, WithoutNetworkTheDialogCoversTheLoadingScreenWhenTheVideoEnds) {
  auto* camera = engine::SceneObject::Create("Stage Camera");
  Start(engine::Reachability::NotReachable);
  Frames(40);
  engine::SceneObject* screen = Shown("Load");
  engine::SceneObject* dialog = Shown("TipDialog");
  ASSERT_NE(screen, nullptr);
  ASSERT_NE(dialog, nullptr);
  // A later sibling is drawn over an earlier one, so the dialog has to come after the loading
  // screen.
  EXPECT_GT(dialog->transform().GetSiblingIndex(), screen->transform().GetSiblingIndex());
  EXPECT_EQ(screen->GetComponent<engine::RectLayout>()->size_offset, glm::vec2(0, 0));
  EXPECT_EQ(screen->transform().local_scale(), glm::vec3(1));
  EXPECT_TRUE(GameManager::flag) << "the logo gave its half of the rendezvous";
  EXPECT_TRUE(engine::World::Get().IsKeptAlive(camera));

  auto* view = screen->GetComponent<AppView>();
  EXPECT_EQ(view->text->scene_object()->transform().parent(), &screen->transform())
      << "the copy's view shows on the copy's labels";
  EXPECT_EQ(view->text->text, "网络异常请您确认网络");
  EXPECT_EQ(load_template->GetComponent<AppView>()->text->text, "") << "the template is untouched";

  auto* sure = dialog->transform().Find("Sure")->scene_object()->GetComponent<engine::Button>();
  sure->Press();
  Frames(2);
  // Pressing the button checks the network again. The device still reports none, so the flag stays
  // false and the dialog stays open.
  EXPECT_FALSE(GameManager::isNetwork);
  EXPECT_TRUE(dialog->active_self()) << "still offline: nothing changes";
}

TEST_F(LogoTest, TheDialogsButtonRestartsTheContentFlowOnceTheNetworkIsBack) {
  testing_support::ContentServer server(temp.path() / "server");
  core::AppConst::InitUrl = server.base_url() + "/AppInit.txt";
  Start(engine::Reachability::NotReachable);
  Frames(40);
  engine::SceneObject* dialog = Shown("TipDialog");
  ASSERT_NE(dialog, nullptr);
  engine::Device::Get().set_reachability_override(engine::Reachability::LocalArea);
  dialog->transform().Find("Sure")->scene_object()->GetComponent<engine::Button>()->Press();
  EXPECT_TRUE(GameManager::isNetwork);
  EXPECT_FALSE(dialog->active_self());
  for (int i = 0; i < 500 && server.RequestCount("/AppInit.txt") == 0; ++i) {
    Frames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(server.RequestCount("/AppInit.txt"), 1) << "the remote configuration is fetched";
}

TEST_F(LogoTest, WithNetworkOnlyTheLoadingScreenIsShown) {
  Start(engine::Reachability::NotReachable);
  // The flag is set by hand after Start while the device stays unreachable. This takes the
  // connected branch at the video's end without any real traffic.
  GameManager::isNetwork = true;
  Frames(40);
  EXPECT_NE(Shown("Load"), nullptr);
  EXPECT_EQ(Shown("TipDialog"), nullptr);
}

TEST_F(LogoTest, TheTestSettingGivesTheRendezvousCallAtOnce) {
  Start(engine::Reachability::NotReachable, true);
  EXPECT_TRUE(GameManager::flag);
  Frames(40);
  EXPECT_EQ(Shown("Load"), nullptr);
}

TEST_F(LogoTest, MissingTemplatesAreLeftOutWithAWarning) {
  // This replaces the loader that the fixture installed, and must happen before the video ends and
  // the templates are asked for.
  content::SetBuiltinTemplateLoader(nullptr);
  Start(engine::Reachability::NotReachable);
  Frames(40);
  EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "Local/Load is not available"));
  EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "Local/Tip is not available"));
  EXPECT_EQ(logo->transform().child_count(), 0);
  EXPECT_TRUE(GameManager::flag);
}

TEST(ButtonTest, TemplateListenersTravelWithCopiesAndRunTimeOnesStay) {
  std::vector<std::string> calls;
  auto* original = engine::SceneObject::Create("button");
  auto* button = original->AddComponent<engine::Button>();
  button->onClick.AddTemplateListener([&] { calls.push_back("template"); });
  button->onClick.AddListener([&] { calls.push_back("run time"); });
  auto* copy = engine::World::Get().Instantiate(*original)->GetComponent<engine::Button>();
  copy->Press();
  EXPECT_EQ(calls, std::vector<std::string>{"template"});
  calls.clear();
  button->onClick.RemoveAllListeners();
  button->Press();
  EXPECT_EQ(calls, std::vector<std::string>{"template"});
  calls.clear();
  button->set_interactable(false);
  button->Press();
  button->set_interactable(true);
  original->SetActive(false);
  button->Press();
  EXPECT_TRUE(calls.empty()) << "no click when not interactable or inactive";
}

// Fourteen frames are 0.47 s, just short of the 0.5 s duration. Thirty more bring the total to
// 1.47 s, long enough for a player that repeated or reported twice to be noticed.
TEST(VideoPlayerTest, RaisesTheEndNoticeOnceWhenItsTimeIsUp) {
  engine::Loop loop(engine::World::Get());
  auto* object = engine::SceneObject::Create("video");
  object->SetActive(false);
  auto* video = object->AddComponent<engine::VideoPlayer>();
  video->duration = 0.5;
  int ends = 0;
  video->AddEndListener([&] { ++ends; });
  object->SetActive(true);
  for (int i = 0; i < 14; ++i) loop.Step(1.0 / 30);
  EXPECT_EQ(ends, 0);
  for (int i = 0; i < 30; ++i) loop.Step(1.0 / 30);
  EXPECT_EQ(ends, 1);
  EXPECT_FALSE(video->is_playing());
}

TEST(SliderTest, KeepsItsValueBetweenZeroAndOne) {
  engine::Slider slider;
  slider.set_value(1.5f);
  EXPECT_EQ(slider.value(), 1.0f);
  slider.set_value(-0.5f);
  EXPECT_EQ(slider.value(), 0.0f);
}

}  // namespace
