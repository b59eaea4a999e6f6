/*
 * Plays short clips on one object and checks which of their events reach its components, in which
 * frame and in what order. A step of the loop advances the player, which sends each event it
 * passes as a named message, and Receiver notes it in the journal. Take() yields what was noted
 * since the last Take(), so each expectation covers just the frames in between. Later tests add
 * OnHit, which acts on the player, the object or the world while the events of a frame are still
 * being raised.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "engine/physics/animation.h"
#include "tests/engine_physics/journal.h"

using engine::AnimationClip;
using engine::AnimationPlayer;
using engine::SceneObject;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// Receives the named methods "Hit" and "Say" and writes "<method>(<parameter>)".
class Receiver : public engine::Component {
 public:
  // The lambda copies both pointers because it outlives the constructor. The method names are
  // string literals, so their pointers stay valid; the journal must outlive the component.
  explicit Receiver(std::vector<std::string>* journal) {
    for (const char* method : {"Hit", "Say"})
      AddMessageMethod(method, [journal, method](const std::string& parameter) {
        journal->push_back(std::string(method) + "(" + parameter + ")");
      });
  }
};

// Frames are 0.1 s long here.
class AnimationTest : public testing::Test, protected physics_test::SceneFixture {
 protected:
  // Receiver is added before any OnHit, and the tests expect the very Hit that OnHit reacts to in
  // the journal.
  AnimationTest() {
    object = SceneObject::Create("dancer");
    object->AddComponent<Receiver>(&journal);
    player = object->AddComponent<AnimationPlayer>();
  }
  // The event at 0.15 falls between two frame ends, and the last one sits exactly on the end of a
  // 0.3 s clip. A new clip is made each time, so a test may change its events.
  static std::shared_ptr<AnimationClip> Clip(double length, bool loop) {
    auto clip = std::make_shared<AnimationClip>();
    clip->name = "clip";
    clip->length = length;
    clip->loop = loop;
    clip->events = {{0, "Say", "start"}, {0.15, "Hit", "1"}, {0.3, "Say", "end"}};
    return clip;
  }
  void Frame() { loop.Step(0.1); }

  SceneObject* object;
  AnimationPlayer* player;
};

// The frames cover 0 to 0.1, 0.1 to 0.2 and 0.2 to 0.3. The event at 0 counts as passed in the
// first frame, and the one at 0.3 is raised before the player stops.
TEST_F(AnimationTest, EventsAreRaisedInTheFrameTheirTimeIsPassed) {
  player->Play(Clip(0.3, false));
  Frame();
  EXPECT_THAT(Take(), ElementsAre("Say(start)"));
  Frame();
  EXPECT_THAT(Take(), ElementsAre("Hit(1)"));
  Frame();
  EXPECT_THAT(Take(), ElementsAre("Say(end)"));
  EXPECT_FALSE(player->playing()) << "a clip that does not loop stops at its end";
  EXPECT_DOUBLE_EQ(player->time(), 0.3);
  Frame();
  EXPECT_THAT(Take(), IsEmpty());
}

TEST_F(AnimationTest, ALoopingClipStartsOverAndRaisesItsEventsAgain) {
  player->Play(Clip(0.4, true));
  // Runs to the end at 0.4, starts over and stops at 0.1, which raises the event at 0 again. The
  // next step goes from 0.1 to 0.4 and does not start over yet.
  loop.Step(0.5);
  EXPECT_THAT(Take(), ElementsAre("Say(start)", "Hit(1)", "Say(end)", "Say(start)"));
  loop.Step(0.3);
  EXPECT_THAT(Take(), ElementsAre("Hit(1)", "Say(end)"));
  EXPECT_TRUE(player->playing());
  EXPECT_NEAR(player->time(), 0.4, 1e-9);
}

TEST_F(AnimationTest, AVeryLongFrameStartsATinyLoopOverABoundedNumberOfTimes) {
  auto clip = Clip(0.001, true);
  clip->events = {{0, "Say", "loop"}};
  player->Play(clip);
  // Ten seconds would be 10,000 rounds of this clip. The expected count is one event for the first
  // round and one for each permitted restart, and the time must still end up inside the clip.
  loop.Step(10);
  EXPECT_EQ(Take().size(), size_t(AnimationPlayer::kMaxLoopsPerFrame) + 1);
  EXPECT_LT(player->time(), 0.001);
}

// Runs an action when the named method "Hit" arrives.
class OnHit : public engine::Component {
 public:
  explicit OnHit(std::function<void()> action) {
    AddMessageMethod("Hit", [action](const std::string&) { action(); });
  }
};

// The 0.35 s frame spans the whole clip, so "end" would follow in the same frame if Stop() took
// effect only after it.
TEST_F(AnimationTest, AReceiverThatStopsThePlayerEndsTheFramesEvents) {
  object->AddComponent<OnHit>([this] { player->Stop(); });
  player->Play(Clip(0.3, false));
  loop.Step(0.35);
  EXPECT_THAT(Take(), ElementsAre("Say(start)", "Hit(1)"));
  Frame();
  EXPECT_THAT(Take(), IsEmpty());
}

TEST_F(AnimationTest, AfterAReceiverDeactivatesTheObjectPlayResumesPastThatEvent) {
  object->AddComponent<OnHit>([this] { object->SetActive(false); });
  player->Play(Clip(0.3, false));
  loop.Step(0.2);
  EXPECT_THAT(Take(), ElementsAre("Say(start)", "Hit(1)"));
  Frame();
  EXPECT_THAT(Take(), IsEmpty()) << "an inactive object does not play";
  object->SetActive(true);
  // Whether the player halted at the event (0.15) or at the end of its frame (0.2), 0.2 s more
  // reaches the event at 0.3.
  loop.Step(0.2);
  EXPECT_THAT(Take(), ElementsAre("Say(end)")) << "Hit is not raised again";
}

TEST_F(AnimationTest, AReceiverThatChangesTheSceneEndsTheFramesEventsSafely) {
  // Destroys the object, its player and its receivers in the middle of the event. The fixture's
  // pointers dangle from then on, so only the journal and the world are read.
  object->AddComponent<OnHit>([] { engine::World::Get().LoadScene(1, {}); });
  player->Play(Clip(0.3, false));
  loop.Step(0.35);
  EXPECT_THAT(Take(), ElementsAre("Say(start)", "Hit(1)"));
  EXPECT_EQ(world.object_count(), 0u);
}

TEST_F(AnimationTest, PlayingAgainStartsFromTheBeginning) {
  player->Play(Clip(0.3, false));
  Frame();
  Frame();
  Take();
  // Continuing from 0.2 would raise "end" in the next frame; starting over raises "start".
  player->Play(Clip(0.3, false));
  Frame();
  EXPECT_THAT(Take(), ElementsAre("Say(start)"));
}

}  // namespace
