#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/device.h"
#include "engine/input_feed.h"
#include "engine/physics/camera.h"
#include "engine/physics/collider.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_layout.h"
#include "engine/ui/ui_events.h"
#include "tests/engine_physics/journal.h"

using engine::SceneObject;
using engine::UiEvents;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// Writes "<object>:<event>" for every UI event its object hears; typed text and composition
// carry their text, a move its direction.
class UiJournal : public engine::Copyable<UiJournal, engine::Behaviour>,
                  public engine::PointerEnterHandler,
                  public engine::PointerExitHandler,
                  public engine::PointerDownHandler,
                  public engine::PointerUpHandler,
                  public engine::PointerClickHandler,
                  public engine::InitializePotentialDragHandler,
                  public engine::BeginDragHandler,
                  public engine::DragHandler,
                  public engine::EndDragHandler,
                  public engine::DropHandler,
                  public engine::ScrollHandler,
                  public engine::SelectHandler,
                  public engine::DeselectHandler,
                  public engine::MoveHandler,
                  public engine::SubmitHandler,
                  public engine::CancelHandler,
                  public engine::TextInputHandler {
 public:
  explicit UiJournal(std::vector<std::string>* journal) : journal_(journal) {}

  void OnPointerEnter(engine::PointerData&) override { Note("enter"); }
  void OnPointerExit(engine::PointerData&) override { Note("exit"); }
  void OnPointerDown(engine::PointerData&) override { Note("down"); }
  void OnPointerUp(engine::PointerData&) override { Note("up"); }
  void OnPointerClick(engine::PointerData& d) override {
    Note("click" + (d.click_count > 1 ? " x" + std::to_string(d.click_count) : ""));
  }
  void OnInitializePotentialDrag(engine::PointerData&) override { Note("potential drag"); }
  void OnBeginDrag(engine::PointerData&) override { Note("begin drag"); }
  void OnDrag(engine::PointerData& d) override {
    Note("drag " + std::to_string(int(d.delta.x)) + "," + std::to_string(int(d.delta.y)));
  }
  void OnEndDrag(engine::PointerData&) override { Note("end drag"); }
  void OnDrop(engine::PointerData& d) override { Note("drop " + d.dragged->name()); }
  void OnScroll(engine::PointerData& d) override {
    Note("scroll " + std::to_string(int(d.scroll_delta.y)));
  }
  void OnSelect(engine::SelectionData&) override { Note("select"); }
  void OnDeselect(engine::SelectionData&) override { Note("deselect"); }
  void OnMove(engine::MoveData& d) override {
    static const char* const kNames[] = {"left", "right", "up", "down"};
    Note(std::string("move ") + kNames[static_cast<int>(d.direction)]);
  }
  void OnSubmit(engine::SelectionData&) override { Note("submit"); }
  void OnCancel(engine::SelectionData&) override { Note("cancel"); }
  void OnTextInput(const std::string& text) override { Note("text " + text); }
  void OnComposition(const std::string& text, int cursor) override {
    Note("composition " + text + "@" + std::to_string(cursor));
  }

 private:
  void Note(const std::string& what) { journal_->push_back(scene_object()->name() + ":" + what); }
  std::vector<std::string>* journal_;
};

// An overlay canvas over an 800 x 600 screen; boxes are placed by their lower-left corner in
// canvas units, which are pixels here.
class UiEventsTest : public testing::Test, protected physics_test::SceneFixture {
 protected:
  UiEventsTest() {
    engine::Device::Get().set_screen_size(800, 600);
    canvas = SceneObject::Create("canvas");
    canvas->AddComponent<engine::Canvas>();
  }
  ~UiEventsTest() override { UiEvents::Get().Reset(); }

  // A box with an image (a hit target) and a journal, under `parent` (the canvas by default).
  SceneObject* Box(const std::string& name, glm::vec2 corner, glm::vec2 size,
                   SceneObject* parent = nullptr, bool journal_on = true) {
    auto* object = SceneObject::Create(name, &(parent ? parent : canvas)->transform());
    auto* layout = object->AddComponent<engine::RectLayout>();
    layout->anchor_min = layout->anchor_max = glm::vec2(0);
    layout->pivot = glm::vec2(0);
    layout->anchored_position = corner;
    layout->size_offset = size;
    object->AddComponent<engine::Image>();
    if (journal_on) object->AddComponent<UiJournal>(&journal);
    return object;
  }
  void Step(const engine::InputEvent& event) {
    engine::Deliver(event);
    Frame();
  }
  void Down(glm::vec2 at) { Step(engine::InputEvent::Pointer(Kind::PointerDown, at)); }
  void Move(glm::vec2 at) { Step(engine::InputEvent::Pointer(Kind::PointerMove, at)); }
  void Up(glm::vec2 at) { Step(engine::InputEvent::Pointer(Kind::PointerUp, at)); }
  void Tap(glm::vec2 at) { Step(engine::InputEvent::Pointer(Kind::Tap, at)); }
  void Key(engine::Key key) {
    engine::InjectKey(key, true);
    engine::InjectKey(key, false);
    Frame();
  }
  // The pointer's own events, without hover and selection, which most tests do not look at.
  std::vector<std::string> TakePointer() {
    auto all = Take();
    std::erase_if(all, [](const std::string& e) {
      return e.ends_with(":enter") || e.ends_with(":exit") || e.ends_with("select") ||
             e.ends_with(":potential drag");
    });
    return all;
  }

  using Kind = engine::InputEvent::Kind;
  SceneObject* canvas;
};

TEST_F(UiEventsTest, TheTopMostTargetTakesTheTapAndBlocksWhatIsUnder) {
  Box("back", {0, 0}, {400, 400});
  Box("front", {100, 100}, {100, 100});
  Tap({150, 150});
  EXPECT_THAT(TakePointer(), ElementsAre("front:down", "front:up", "front:click"));
  Tap({300, 300});
  EXPECT_THAT(TakePointer(), ElementsAre("back:down", "back:up", "back:click"));
  Tap({500, 500});
  EXPECT_THAT(TakePointer(), IsEmpty());
}

TEST_F(UiEventsTest, AGraphicThatIsNoTargetIsLookedThrough) {
  Box("back", {0, 0}, {400, 400});
  Box("glass", {0, 0}, {400, 400})->GetComponent<engine::Image>()->raycast_target = false;
  Tap({10, 10});
  EXPECT_THAT(TakePointer(), ElementsAre("back:down", "back:up", "back:click"));
}

TEST_F(UiEventsTest, APanelWithoutHandlersStopsClicksBelowIt) {
  auto* below = Box("button", {0, 0}, {100, 100}, nullptr, false)->AddComponent<engine::Button>();
  int clicks = 0;
  below->onClick.AddListener([&] { ++clicks; });
  Tap({50, 50});
  EXPECT_EQ(clicks, 1);
  Box("panel", {0, 0}, {800, 600}, nullptr, false);
  Tap({50, 50});
  EXPECT_EQ(clicks, 1);
}

TEST_F(UiEventsTest, OverlayCanvasesOfHigherOrderAreOnTop) {
  auto* high = SceneObject::Create("high canvas");
  high->AddComponent<engine::Canvas>()->sorting_order = 5;
  Box("high", {0, 0}, {100, 100}, high);
  canvas->GetComponent<engine::Canvas>()->sorting_order = 1;
  Box("low", {0, 0}, {100, 100});
  Tap({50, 50});
  EXPECT_THAT(TakePointer(), ElementsAre("high:down", "high:up", "high:click"));
}

TEST_F(UiEventsTest, EventsGoUpToTheNearestParentWithAHandler) {
  auto* button = Box("button", {0, 0}, {200, 100});
  Box("label", {10, 10}, {50, 50}, button, false);
  Tap({20, 20});
  EXPECT_THAT(Take(), ElementsAre("button:enter", "button:select", "button:down",
                                  "button:potential drag", "button:up", "button:click"));
}

TEST_F(UiEventsTest, AClickNeedsTheReleaseOverThePressedObject) {
  Box("a", {0, 0}, {100, 100});
  Box("b", {200, 0}, {100, 100});
  UiEvents::Get().set_drag_threshold(1000);  // no drag begins
  Down({50, 50});
  engine::InjectPointerMove({250, 50});
  Frame();
  Take();
  Up({250, 50});
  EXPECT_THAT(Take(), ElementsAre("a:up"));
  Down({50, 50});
  Move({250, 50});
  Move({50, 50});
  Take();
  Up({50, 50});
  EXPECT_THAT(Take(), ElementsAre("a:up", "a:click")) << "back over it before the release";
}

TEST_F(UiEventsTest, QuickTapsOnTheSameObjectCountClicksInARow) {
  Box("a", {0, 0}, {100, 100});
  Tap({50, 50});
  Tap({50, 50});
  EXPECT_THAT(TakePointer(),
              ElementsAre("a:down", "a:up", "a:click", "a:down", "a:up", "a:click x2"));
  for (int i = 0; i < 10; ++i) Frame();  // a third of a second
  Tap({50, 50});
  EXPECT_THAT(TakePointer(), ElementsAre("a:down", "a:up", "a:click"));
}

TEST_F(UiEventsTest, DragBeginsPastTheThresholdAndEndsWithDropThenEndDrag) {
  Box("item", {0, 0}, {100, 100});
  Box("slot", {400, 0}, {100, 100});
  Down({50, 50});
  EXPECT_THAT(Take(), ElementsAre("item:enter", "item:select", "item:down", "item:potential drag"));
  Move({55, 50});  // 5 pixels: within the threshold of 10
  EXPECT_THAT(TakePointer(), IsEmpty());
  Move({70, 50});
  EXPECT_THAT(TakePointer(), ElementsAre("item:begin drag", "item:drag 15,0"));
  Move({450, 60});
  EXPECT_THAT(TakePointer(), ElementsAre("item:drag 380,10"));
  Up({450, 60});
  EXPECT_THAT(TakePointer(), ElementsAre("item:up", "slot:drop item", "item:end drag"))
      << "no click after a drag";
}

TEST_F(UiEventsTest, TheThresholdIsASetting) {
  Box("item", {0, 0}, {100, 100});
  UiEvents::Get().set_drag_threshold(3);
  Down({50, 50});
  Move({54, 50});
  EXPECT_THAT(TakePointer(), ElementsAre("item:down", "item:begin drag", "item:drag 4,0"));
}

// A drag handler on the parent takes the drag from a press on a button inside it: the button
// does not click.
class DragOnly : public engine::Behaviour, public engine::DragHandler {
 public:
  explicit DragOnly(int* drags) : drags_(drags) {}
  void OnDrag(engine::PointerData&) override { ++*drags_; }

 private:
  int* drags_;
};

TEST_F(UiEventsTest, ADragTakenByAParentEndsThePressOfTheChild) {
  auto* list = Box("list", {0, 0}, {400, 400}, nullptr, false);
  int drags = 0;
  list->AddComponent<DragOnly>(&drags);
  auto* entry = Box("entry", {0, 0}, {400, 100}, list, false)->AddComponent<engine::Button>();
  int clicks = 0;
  entry->onClick.AddListener([&] { ++clicks; });
  Down({50, 50});
  Move({50, 80});
  EXPECT_EQ(drags, 1);
  Up({50, 80});
  EXPECT_EQ(clicks, 0);
  Tap({50, 50});
  EXPECT_EQ(clicks, 1) << "a tap without a drag still clicks";
}

TEST_F(UiEventsTest, MovingAcrossObjectsEntersAndExitsThem) {
  auto* panel = Box("panel", {0, 0}, {400, 400});
  Box("child", {0, 0}, {100, 100}, panel);
  Box("other", {500, 0}, {100, 100});
  Move({200, 200});
  EXPECT_THAT(Take(), ElementsAre("panel:enter"));
  Move({50, 50});
  EXPECT_THAT(Take(), ElementsAre("child:enter")) << "the panel is still under the pointer";
  Move({550, 50});
  EXPECT_THAT(Take(), ElementsAre("child:exit", "panel:exit", "other:enter"));
  Move({700, 500});
  EXPECT_THAT(Take(), ElementsAre("other:exit"));
}

TEST_F(UiEventsTest, ScrollGoesToTheObjectUnderThePointer) {
  Box("list", {0, 0}, {100, 100});
  Move({50, 50});
  Take();
  Step(engine::InputEvent::ScrollBy({0, 3}));
  EXPECT_THAT(Take(), ElementsAre("list:scroll 3"));
  Frame();
  EXPECT_THAT(Take(), IsEmpty()) << "a scroll is seen in one frame";
}

TEST_F(UiEventsTest, APressSelectsAndKeysGoToTheSelectedObject) {
  auto TakeWithoutHover = [&] {
    auto all = Take();
    std::erase_if(all, [](const std::string& e) {
      return e.ends_with(":enter") || e.ends_with(":exit") || e.ends_with(":potential drag");
    });
    return all;
  };
  auto* field = Box("field", {0, 0}, {100, 100});
  Box("other", {200, 0}, {100, 100});
  Tap({50, 50});
  EXPECT_THAT(TakeWithoutHover(),
              ElementsAre("field:select", "field:down", "field:up", "field:click"));
  EXPECT_EQ(UiEvents::Get().selected(), field);
  Key(engine::Key::Enter);
  Key(engine::Key::Left);
  Key(engine::Key::Escape);
  EXPECT_THAT(TakeWithoutHover(), ElementsAre("field:submit", "field:move left", "field:cancel"));
  Tap({250, 50});
  EXPECT_THAT(TakeWithoutHover(), ElementsAre("field:deselect", "other:select", "other:down",
                                              "other:up", "other:click"));
  Tap({700, 500});
  EXPECT_THAT(TakeWithoutHover(), ElementsAre("other:deselect"));
  Key(engine::Key::Enter);
  EXPECT_THAT(TakeWithoutHover(), IsEmpty()) << "nothing is selected";
}

TEST_F(UiEventsTest, TypedTextAndCompositionReachTheSelectedObject) {
  Box("field", {0, 0}, {100, 100});
  Box("other", {200, 0}, {100, 100});
  Tap({50, 50});
  Take();
  engine::InjectComposition("ni", 2);
  Frame();
  engine::InjectComposition("", 0);
  engine::InjectText("你");
  engine::InjectText("好");
  Frame();
  Frame();
  EXPECT_THAT(Take(),
              ElementsAre("field:composition ni@2", "field:text 你好", "field:composition @0"));
}

TEST_F(UiEventsTest, CollidersSeenThroughACameraTakeTheEventsToo) {
  auto* camera_object = SceneObject::Create("camera");
  camera_object->transform().set_position({0, 0, -10});
  auto* camera = camera_object->AddComponent<engine::Camera>();
  camera->orthographic = true;
  camera->orthographic_size = 3;
  auto* card = SceneObject::Create("card");
  card->AddComponent<engine::BoxCollider2D>();
  card->AddComponent<UiJournal>(&journal);
  Box("corner", {0, 0}, {100, 100});
  Tap({400, 300});
  EXPECT_THAT(TakePointer(), ElementsAre("card:down", "card:up", "card:click"));
  EXPECT_EQ(UiEvents::Get().pointer().camera.get(), camera);
  Tap({50, 50});
  EXPECT_THAT(TakePointer(), ElementsAre("corner:down", "corner:up", "corner:click"))
      << "the overlay is over the scene";
}

TEST_F(UiEventsTest, ADisabledHandlerIsPassedForTheNextParent) {
  auto* outer = Box("outer", {0, 0}, {400, 400});
  auto* inner = Box("inner", {0, 0}, {100, 100}, outer);
  inner->GetComponent<UiJournal>()->set_enabled(false);
  Tap({50, 50});
  EXPECT_THAT(TakePointer(), ElementsAre("outer:down", "outer:up", "outer:click"));
}

TEST_F(UiEventsTest, AnElementIsHitWhereItsTransformMovedIt) {
  auto* card = Box("card", {0, 0}, {100, 100});
  card->transform().set_local_position({200, 30, 0});
  Tap({50, 10});
  EXPECT_THAT(TakePointer(), IsEmpty());
  Tap({250, 120});
  EXPECT_THAT(TakePointer(), ElementsAre("card:down", "card:up", "card:click"));
  card->transform().set_local_scale({0, 1, 1});
  Tap({250, 120});
  EXPECT_THAT(TakePointer(), IsEmpty()) << "squeezed to nothing";
}

}  // namespace
