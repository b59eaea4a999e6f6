// The panel manager through the scripts: templates packed by hallpack, real Lua, notifications
// noted on a Lua table, stepped frames.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/physics/camera.h"
#include "engine/render/offscreen_surface.h"
#include "engine/render/png_writer.h"
#include "engine/render/scene_renderer.h"
#include "engine/transform.h"
#include "engine/ui/rect_layout.h"
#include "tests/assets/panel_fixture.h"

namespace {

using panels_test::PanelTest;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

struct LayerCase {
  const char* name;
  int layer;
};

TEST(PanelLayerTest, TheNameAloneChoosesTheLayer) {
  const LayerCase cases[] = {
      {"NoticeTop", 2}, {"TOPBAR", 2},   {"Desktop", 2},  // "top" inside another word
      {"TopPopUp", 2},  {"popuptop", 2}, {"SettingsPopUp", 1}, {"POPUPmail", 1}, {"LoginPanel", 0},
      {"Pop Up", 0},    {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(assets::PanelManager::Hierarchy(c.name), c.layer) << c.name;
}

TEST_F(PanelTest, ANewPanelIsCreatedOnItsLayerFillingItAndGetsAwakeButNoDisplay) {
  Run("pm:ShowPanel('Lobby', 'ui', 'LoginPanel', function(...) got = {n = select('#', ...), ...} "
      "end)");
  ASSERT_TRUE(StepUntil("got ~= nil"));
  EXPECT_THAT(Events(), ElementsAre("LoginPanel Awake LoginPanel"));
  EXPECT_EQ(Eval<int>("got.n"), 1);
  EXPECT_EQ(Eval<std::string>("got[1].luafile"), "LoginPanel");
  EXPECT_TRUE(Eval<bool>("got[1].sceneObject.name == 'LoginPanel'"));
  engine::SceneObject* object = PanelObject("LoginPanel");
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->transform().parent()->scene_object()->name(), "Normal");
  EXPECT_EQ(object->layer, 5);
  EXPECT_EQ(object->GetComponent<engine::RectLayout>()->size_offset, glm::vec2(0, 0));
  EXPECT_THAT(panels->ShownNames(), ElementsAre("LoginPanel"));
  EXPECT_THAT(panels->StackedNames(), IsEmpty());
}

TEST_F(PanelTest, PopUpsCoverTheNormalPanelsAndGoBackWalksTheStack) {
  Show("LoginPanel");
  Show("ShopPanel");
  Events();
  Show("SettingsPopUp");
  // A new panel is created first; the panels it covers are told afterwards.
  EXPECT_THAT(Events(), ElementsAre("SettingsPopUp Awake SettingsPopUp", "LoginPanel TopPush",
                                    "ShopPanel TopPush"));
  Show("MailPopUp");
  EXPECT_THAT(Events(), ElementsAre("MailPopUp Awake MailPopUp", "LoginPanel TopPush",
                                    "ShopPanel TopPush", "SettingsPopUp Hiding"));
  EXPECT_FALSE(PanelObject("SettingsPopUp")) << "the covered pop-up is deactivated";
  EXPECT_THAT(panels->StackedNames(), ElementsAre("SettingsPopUp", "MailPopUp"));
  EXPECT_EQ(PanelObject("MailPopUp")->transform().parent()->scene_object()->name(), "PopUp");

  Run("pm:GoBack()");
  EXPECT_THAT(Events(), ElementsAre("MailPopUp Hiding", "SettingsPopUp Display"));
  EXPECT_TRUE(PanelObject("SettingsPopUp"));
  Run("pm:GoBack()");
  EXPECT_THAT(Events(),
              ElementsAre("SettingsPopUp Hiding", "LoginPanel TopPop", "ShopPanel TopPop"));
  Run("pm:GoBack()");
  EXPECT_THAT(Events(), ElementsAre("LoginPanel TopPop", "ShopPanel TopPop"))
      << "with an empty stack only the normal panels are uncovered";
}

TEST_F(PanelTest, ShowingTheFrontPopUpAgainHidesDisplaysAndStacksItTwice) {
  Show("SettingsPopUp");
  Events();
  Show("SettingsPopUp");
  EXPECT_THAT(Events(), ElementsAre("SettingsPopUp Hiding", "SettingsPopUp Display"));
  EXPECT_THAT(panels->StackedNames(), ElementsAre("SettingsPopUp", "SettingsPopUp"));
  EXPECT_TRUE(PanelObject("SettingsPopUp"));
}

TEST_F(PanelTest, HidingTheOnlyStackedPopUpLeavesTheNormalPanelsCovered) {
  Show("LoginPanel");
  Show("SettingsPopUp");
  Events();
  Run("pm:HidePanel('SettingsPopUp')");
  EXPECT_THAT(Events(), ElementsAre("SettingsPopUp Hiding"));
  EXPECT_THAT(panels->StackedNames(), IsEmpty());
  Run("pm:HidePanel('SettingsPopUp'); pm:HidePanel('NoSuchPanel')");
  EXPECT_THAT(Events(), IsEmpty()) << "a panel that is not shown is left alone";
  Run("pm:HidePanel('LoginPanel')");
  EXPECT_THAT(Events(), ElementsAre("LoginPanel Hiding"));
}

TEST_F(PanelTest, ATopPanelCoversTheFrontPopUpWithoutStackingAndUncoversItWhenHidden) {
  Show("LoginPanel");
  Show("SettingsPopUp");
  Events();
  Show("NoticeTop");
  EXPECT_THAT(Events(), ElementsAre("NoticeTop Awake NoticeTop", "LoginPanel TopPush",
                                    "SettingsPopUp TopPush"));
  EXPECT_THAT(panels->StackedNames(), ElementsAre("SettingsPopUp"));
  Run("pm:HidePanel('NoticeTop')");
  EXPECT_THAT(Events(), ElementsAre("NoticeTop Hiding", "SettingsPopUp TopPop"));
  Run("pm:GoBack()");
  Events();
  Show("NoticeTop");
  Run("pm:HidePanel('NoticeTop')");
  EXPECT_THAT(Events(), ElementsAre("LoginPanel TopPush", "NoticeTop Display", "NoticeTop Hiding",
                                    "LoginPanel TopPop"))
      << "with no pop-up open the normal panels are uncovered";
}

TEST_F(PanelTest, HideBeyondPanelsKeepsTheListedPanelsAndOnlyTheListedPopUpsInListOrder) {
  for (const char* asset : {"LoginPanel", "ShopPanel", "SettingsPopUp", "MailPopUp"}) Show(asset);
  Events();
  Run("pm:HideBeyondPanels({'MailPopUp', 'LoginPanel', 'SettingsPopUp'}, function(...) "
      "done = select('#', ...) end)");
  EXPECT_THAT(Events(), ElementsAre("ShopPanel Hiding"));
  EXPECT_EQ(Eval<int>("done"), 0);
  EXPECT_THAT(panels->StackedNames(), ElementsAre("MailPopUp", "SettingsPopUp"));
  EXPECT_THAT(panels->ShownNames(), ElementsAre("MailPopUp", "LoginPanel", "SettingsPopUp"));
  Run("pm:HideBeyondPanels({})");
  EXPECT_THAT(Events(),
              ElementsAre("MailPopUp Hiding", "LoginPanel Hiding", "SettingsPopUp Hiding"));
  EXPECT_THAT(panels->StackedNames(), IsEmpty());
  EXPECT_THAT(panels->ShownNames(), IsEmpty());
}

TEST_F(PanelTest, HidePanelsHidesEverythingWithoutUncovering) {
  for (const char* asset : {"LoginPanel", "SettingsPopUp"}) Show(asset);
  Events();
  Run("pm:HidePanels()");
  EXPECT_THAT(Events(), ElementsAre("LoginPanel Hiding", "SettingsPopUp Hiding"));
  EXPECT_THAT(panels->StackedNames(), IsEmpty());
  EXPECT_FALSE(PanelObject("LoginPanel"));
}

TEST_F(PanelTest, ADestroyedPopUpLeavesTheStackAndIsLoadedAnewNextTime) {
  Show("LoginPanel");
  Show("SettingsPopUp");
  Events();
  Run("pm:DestroyPanel({'SettingsPopUp'})");
  EXPECT_THAT(panels->StackedNames(), IsEmpty());
  EXPECT_FALSE(panels->Exists("SettingsPopUp"));
  Frame();  // the object goes at the end of the frame
  EXPECT_THAT(Events(), ElementsAre("SettingsPopUp OnDestroy"));
  Run("pm:ShowPanel('Lobby', 'ui', 'SettingsPopUp', nil)");
  EXPECT_TRUE(panels->Loading("SettingsPopUp")) << "the template was forgotten";
  ASSERT_TRUE(StepUntil("events[2] ~= nil"));
  EXPECT_THAT(Events(), ElementsAre("SettingsPopUp Awake SettingsPopUp", "LoginPanel TopPush"));
}

TEST_F(PanelTest, DestroyBeyondPanelsKeepsTheListedPanelsAndTheirTemplates) {
  for (const char* asset : {"LoginPanel", "ShopPanel", "SettingsPopUp"}) Show(asset);
  Events();
  Run("pm:DestroyBeyondPanels({'ShopPanel'}, function() done = true end)");
  EXPECT_TRUE(Eval<bool>("done"));
  EXPECT_THAT(panels->StackedNames(), IsEmpty());
  EXPECT_THAT(panels->ShownNames(), ElementsAre("ShopPanel"));
  Frame();
  EXPECT_THAT(Events(), ElementsAre("LoginPanel OnDestroy", "SettingsPopUp OnDestroy"));
  Run("pm:DestroyPanels()");
  Frame();
  EXPECT_THAT(Events(), ElementsAre("ShopPanel OnDestroy"));
  EXPECT_FALSE(panels->Exists("ShopPanel"));
  EXPECT_THAT(panels->ShownNames(), IsEmpty());
}

TEST_F(PanelTest, TwoShowsOfANewPanelInOneFrameMakeOnePanelAndCallOnlyTheFirstFunction) {
  Run("calls = {}");
  Run("pm:ShowPanel('Lobby', 'ui', 'LoginPanel', function() calls[#calls + 1] = 'first' end)");
  Run("pm:ShowPanel('Lobby', 'ui', 'LoginPanel', function() calls[#calls + 1] = 'second' end)");
  ASSERT_TRUE(StepUntil("#calls > 0"));
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(Eval<std::string>("table.concat(calls, ' ')"), "first");
  EXPECT_THAT(Events(), ElementsAre("LoginPanel Awake LoginPanel"));
  int copies = 0;
  for (engine::Transform* child : PanelObject("LoginPanel")->transform().parent()->children())
    copies += child->scene_object()->name() == "LoginPanel";
  EXPECT_EQ(copies, 1);
}

TEST_F(PanelTest, MissingTemplatesCallTheFunctionWithoutArguments) {
  // An asset the bundle lacks arrives as an empty slot later; a bundle the manifest lacks falls
  // back to the built-in resources at once.
  Run("pm:ShowPanel('Lobby', 'ui', 'NoSuchPanel', function(...) missing = select('#', ...) end)");
  ASSERT_TRUE(StepUntil("missing ~= nil"));
  EXPECT_EQ(Eval<int>("missing"), 0);
  EXPECT_FALSE(panels->Loading("NoSuchPanel"));
  Run("pm:ShowPanel('Lobby', 'nobundle', 'LoginPanel', function(...) fallback = select('#', ...) "
      "end)");
  EXPECT_EQ(Eval<int>("fallback"), 0);
  EXPECT_FALSE(panels->Exists("LoginPanel"));
  EXPECT_THAT(Events(), IsEmpty());
}

TEST_F(PanelTest, ATemplateWithoutAPanelComponentGetsOne) {
  Show("BarePanel");
  EXPECT_THAT(Events(), ElementsAre("BarePanel Awake BarePanel"));
  ASSERT_NE(PanelObject("BarePanel"), nullptr);
  EXPECT_NE(PanelObject("BarePanel")->GetComponent<scripting::LuaPanelBehaviour>(), nullptr);
}

TEST_F(PanelTest, AFailingPanelsRequireIsLoggedAndThePanelStillShows) {
  Show("Broken");
  EXPECT_THAT(Events(), IsEmpty());
  EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "warnning:"));
  EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "no script for Broken"));
  EXPECT_TRUE(panels->Exists("Broken"));
}

TEST_F(PanelTest, PanelsPlacedInTheCanvasCountAsShownAndPopUpsAsStacked) {
  engine::Transform* normal = panels->m_Canvas->Find("Normal");
  ASSERT_NE(normal, nullptr);
  for (const char* name : {"DesignedPanel", "DesignedPopUp", "DesignedPopup"}) {
    auto* object = engine::SceneObject::Create(name, normal);
    object->AddComponent<scripting::LuaPanelBehaviour>()->luafile = "none";
  }
  Run("pm:Register(pm.Canvas.sceneObject)");
  EXPECT_THAT(panels->ShownNames(), ElementsAre("DesignedPanel", "DesignedPopUp", "DesignedPopup"));
  EXPECT_THAT(panels->StackedNames(), ElementsAre("DesignedPopUp"))
      << "the stack test is case-sensitive";
  EXPECT_TRUE(Eval<bool>("pm.UICamera ~= nil and pm.CScaler ~= nil"));
}

// The picture of the UI camera over a black stage: one canvas unit is one pixel. Each frame read
// is also written to build/tests/render/PanelPicture-N.png, to be looked at.
class PanelPictureTest : public PanelTest {
 protected:
  PanelPictureTest() {
    auto* stage = engine::SceneObject::Create("Stage Camera")->AddComponent<engine::Camera>();
    stage->background_color = {0, 0, 0, 1};
  }
  glm::ivec4 PixelAt(int x, int y) {
    renderer->RenderFrame();
    const engine::Pixels pixels = surface->ReadScreen();
    const auto folder = std::filesystem::path(HALLSHELL_BINARY_DIR) / "tests" / "render";
    std::filesystem::create_directories(folder);
    engine::WritePng((folder / ("PanelPicture-" + std::to_string(++frames) + ".png")).string(),
                     pixels);
    const std::uint8_t* p = pixels.at(x, y);
    return {p[0], p[1], p[2], p[3]};
  }
  int frames = 0;
  std::unique_ptr<engine::OffscreenSurface> surface = engine::OffscreenSurface::Create(200, 200);
  std::unique_ptr<engine::SceneRenderer> renderer =
      std::make_unique<engine::SceneRenderer>(*surface);
};

TEST_F(PanelPictureTest, PopUpsDrawOverNormalPanelsAndTopPanelsOverPopUps) {
  const glm::ivec4 black{0, 0, 0, 255}, blue{0, 0, 255, 255}, red{255, 0, 0, 255},
      green{0, 255, 0, 255}, white{255, 255, 255, 255};
  EXPECT_EQ(PixelAt(20, 20), black);
  Show("LoginPanel");
  EXPECT_EQ(PixelAt(20, 20), blue) << "a normal panel fills the canvas";
  Show("SettingsPopUp");
  Show("LoginPanel");  // drawn last among the normal panels, still under the pop-up
  EXPECT_EQ(PixelAt(20, 20), blue);
  EXPECT_EQ(PixelAt(60, 100), red);
  EXPECT_EQ(PixelAt(100, 100), white) << "the pop-up's button";
  Show("NoticeTop");
  EXPECT_EQ(PixelAt(60, 100), red);
  EXPECT_EQ(PixelAt(80, 100), green);
  Run("pm:HidePanel('NoticeTop'); pm:GoBack()");
  EXPECT_EQ(PixelAt(80, 100), white) << "the normal panel's button";
}

TEST_F(PanelTest, ArgumentsThatFitNoFormRaiseTheBindingError) {
  EXPECT_THAT(ErrorOf("pm:ShowPanel('Lobby', 'ui')"),
              HasSubstr("invalid arguments to method: PanelManager.ShowPanel"));
  EXPECT_THAT(ErrorOf("pm:HidePanel({})"),
              HasSubstr("invalid arguments to method: PanelManager.HidePanel"));
}

}  // namespace
