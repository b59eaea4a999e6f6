#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/log.h"
#include "engine/loop.h"
#include "engine/world.h"
#include "tests/engine/recorder.h"

using engine::SceneObject;
using engine::World;
using engine_test::Recorder;
using testing::ElementsAre;

namespace {

class LifecycleTest : public testing::Test {
 protected:
  // The recorders write into this fixture's journal: the scene goes with it.
  ~LifecycleTest() override { world.Shutdown(); }
  void Frame() { loop.Step(1.0 / 30); }
  std::vector<std::string> Take() { return std::exchange(journal, {}); }

  World& world = World::Get();
  engine::ScopedFixedStep fixed_step{world.clock(), 1.0 / 30};  // one per frame: short journals
  engine::Loop loop{world};
  std::vector<std::string> journal;
};

TEST_F(LifecycleTest, ComponentOnActiveObjectIsCreatedAndEnabledAtOnceThenStartsOnNextFrame) {
  auto* a = SceneObject::Create("a");
  a->AddComponent<Recorder>(&journal);
  EXPECT_THAT(Take(), ElementsAre("a:create", "a:enable"));
  // The first-frame hook precedes even the fixed step and fires once, so the second frame below
  // lacks it.
  Frame();
  EXPECT_THAT(Take(), ElementsAre("a:first", "a:fixed", "a:frame", "a:late"));
  Frame();
  EXPECT_THAT(Take(), ElementsAre("a:fixed", "a:frame", "a:late"));
}

TEST_F(LifecycleTest, InactiveObjectDefersCreationUntilItBecomesActive) {
  auto* parent = SceneObject::Create("parent");
  parent->SetActive(false);
  // The child is active itself; only its parent's state holds back the create hook.
  auto* child = SceneObject::Create("child", &parent->transform());
  child->AddComponent<Recorder>(&journal);
  Frame();
  EXPECT_TRUE(Take().empty());
  parent->SetActive(true);
  EXPECT_THAT(Take(), ElementsAre("child:create", "child:enable"));
  parent->SetActive(false);
  EXPECT_THAT(Take(), ElementsAre("child:disable"));
  parent->SetActive(true);
  EXPECT_THAT(Take(), ElementsAre("child:enable"));  // created only once
}

TEST_F(LifecycleTest, EnableAndDisableFollowEveryChangeOfEnabledAndActive) {
  auto* a = SceneObject::Create("a");
  auto* r = a->AddComponent<Recorder>(&journal);
  Take();
  r->set_enabled(false);
  // Repeating the same value is no change, so a single disable line is expected.
  r->set_enabled(false);
  EXPECT_THAT(Take(), ElementsAre("a:disable"));
  Frame();
  EXPECT_TRUE(Take().empty()) << "a disabled behaviour gets no frame hooks";
  // The component is already disabled here, so deactivating its object must not record a second
  // disable.
  a->SetActive(false);
  r->set_enabled(true);
  EXPECT_TRUE(Take().empty()) << "enabling on an inactive object waits for activation";
  a->SetActive(true);
  EXPECT_THAT(Take(), ElementsAre("a:enable"));
}

TEST_F(LifecycleTest, DestroyIsDeferredToTheEndOfTheFrameChildrenFirst) {
  auto* parent = SceneObject::Create("parent");
  auto* child = SceneObject::Create("child", &parent->transform());
  parent->AddComponent<Recorder>(&journal);
  child->AddComponent<Recorder>(&journal);
  // These references turn false once their objects are gone, which the raw pointers could not
  // show.
  engine::Ref<SceneObject> parent_ref(parent), child_ref(child);
  Frame();
  Take();
  // Destroying the parent alone also takes the child with it.
  world.Destroy(parent);
  EXPECT_TRUE(parent_ref) << "still alive until the end of the frame";
  EXPECT_TRUE(Take().empty());
  Frame();
  // The frame's own phases still run in full, parent before child. Teardown then reverses that
  // order and finishes the child's disable and destroy before touching the parent.
  EXPECT_THAT(Take(), ElementsAre("parent:fixed", "child:fixed", "parent:frame", "child:frame",
                                  "parent:late", "child:late", "child:disable", "child:destroy",
                                  "parent:disable", "parent:destroy"));
  EXPECT_FALSE(parent_ref);
  EXPECT_FALSE(child_ref);
}

TEST_F(LifecycleTest, DestroyedComponentLeavesItsObjectAndReadsEmpty) {
  auto* a = SceneObject::Create("a");
  auto* r = a->AddComponent<Recorder>(&journal);
  engine::Ref<Recorder> ref(r);
  world.Destroy(r);
  EXPECT_EQ(a->GetComponent<Recorder>(), nullptr) << "a queued destroy hides the component";
  Frame();
  EXPECT_FALSE(ref);
  EXPECT_EQ(a->components().size(), 1u) << "only the transform is left";
}

TEST_F(LifecycleTest, FixedStepsAccumulateAcrossFrames) {
  auto* a = SceneObject::Create("a");
  a->AddComponent<Recorder>(&journal);
  engine::ScopedFixedStep fifty_per_second(world.clock(), 0.02);
  Take();
  for (int i = 0; i < 3; ++i) Frame();  // 0.1 s of frames at 30 per second
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "a:fixed"), 5);
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "a:frame"), 3);
}

TEST_F(LifecycleTest, ApplicationNotificationsReachActiveBehaviours) {
  auto* a = SceneObject::Create("a");
  auto* b = SceneObject::Create("b");
  a->AddComponent<Recorder>(&journal);
  b->AddComponent<Recorder>(&journal);
  // By now b has been created and disabled again. At shutdown it therefore gets a destroy without
  // a disable, and it hears none of the notifications.
  b->SetActive(false);
  Take();
  world.SetPaused(true);
  world.SetPaused(false);
  world.SetFocused(false);
  world.Shutdown();
  EXPECT_THAT(Take(), ElementsAre("a:pause", "a:resume", "a:blur", "a:quit", "a:disable",
                                  "a:destroy", "b:destroy"));
  EXPECT_EQ(world.object_count(), 0u);
}

TEST_F(LifecycleTest, CloneCopiesTheTreeWithSuffixAndRunsHooksAfterTheWholeCopyExists) {
  auto* original = SceneObject::Create("card");
  auto* face = SceneObject::Create("face", &original->transform());
  original->transform().set_local_position({1, 2, 3});
  original->layer = 5;
  // The explicit tags are copied with the component, so the clone's lines read "card:..." and not
  // "card(Clone):...". The face gets its recorder first to show that hook order follows the tree,
  // root before child, and not the order of adding.
  face->AddComponent<Recorder>(&journal, "face");
  original->AddComponent<Recorder>(&journal, "card");
  Take();
  SceneObject* copy = world.Instantiate(*original);
  EXPECT_EQ(copy->name(), "card(Clone)");
  EXPECT_EQ(copy->layer, 5);
  EXPECT_EQ(copy->transform().local_position(), glm::vec3(1, 2, 3));
  ASSERT_NE(copy->transform().Find("face"), nullptr) << "children keep their names";
  EXPECT_THAT(Take(), ElementsAre("card:create", "card:enable", "face:create", "face:enable"));
  EXPECT_NE(copy->GetComponent<Recorder>(), original->GetComponent<Recorder>());
}

TEST_F(LifecycleTest, KeptAliveObjectsSurviveSceneChangesAndHearTheBuildIndex) {
  auto* kept = SceneObject::Create("kept");
  auto* child = SceneObject::Create("child", &kept->transform());
  kept->AddComponent<Recorder>(&journal);
  world.KeepAlive(child);  // keeps the whole root
  engine::Ref<SceneObject> dropped(SceneObject::Create("dropped"));
  int heard = -1;
  const int listener = world.AddSceneLoadedListener([&](int index) { heard = index; });
  Take();
  world.LoadScene(3, [] { SceneObject::Create("fresh"); });
  EXPECT_FALSE(dropped);
  EXPECT_NE(world.FindObject("kept"), nullptr);
  EXPECT_NE(world.FindObject("fresh"), nullptr);
  EXPECT_THAT(Take(), ElementsAre("kept:scene3"));
  EXPECT_EQ(heard, 3);
  EXPECT_EQ(world.scene_build_index(), 3);
  world.RemoveSceneLoadedListener(listener);
}

// Fails in its frame hook, to show that the engine catches the exception and carries on.
class Throwing : public engine::Behaviour {
 protected:
  void OnFrame() override { throw std::runtime_error("boom"); }
};

TEST_F(LifecycleTest, AFailingHookIsLoggedAndOthersStillRun) {
  engine::ScopedLogCapture log;
  auto* a = SceneObject::Create("bad");
  a->AddComponent<Throwing>();
  // Shares the object with the failing component, so its frame line proves that the error did not
  // silence its neighbour.
  a->AddComponent<Recorder>(&journal);
  Frame();
  // The logged text names the phase, the object and the exception's message.
  EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "frame of bad failed: boom"));
  EXPECT_THAT(journal, testing::Contains("bad:frame"));
}

TEST_F(LifecycleTest, NamedMessagesReachComponentsWithThatMethod) {
  auto* host = SceneObject::Create("GameManager");
  auto* r = host->AddComponent<Recorder>(&journal);
  std::string received;
  r->AddMessageMethod("WeChat", [&](const std::string& text) { received = text; });
  EXPECT_TRUE(host->SendNamedMessage("WeChat", "code=1"));
  EXPECT_EQ(received, "code=1");
  // The return value tells whether a component took the message; an unknown name gives false and
  // does not throw.
  EXPECT_FALSE(host->SendNamedMessage("Unknown", "x"));
}

}  // namespace
