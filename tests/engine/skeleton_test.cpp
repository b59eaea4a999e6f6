#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/loop.h"
#include "engine/skeleton/animation_tracks.h"
#include "engine/skeleton/skeleton.h"
#include "engine/skeleton/skeleton_data.h"
#include "engine/skeleton/skeleton_renderer.h"
#include "engine/world.h"

namespace {

using engine::AnimationTracks;
using engine::Skeleton;
using engine::SkeletonData;

// An atlas of four 8 x 8 regions side by side: red, green, blue, white.
std::shared_ptr<engine::SpriteAtlasAsset> Atlas() {
  auto texture = std::make_shared<engine::TextureAsset>(
      "colours", 32, 8, std::vector<std::uint8_t>(32 * 8 * 4, 0xff));
  std::vector<std::shared_ptr<engine::SpriteAsset>> sprites;
  const char* names[] = {"red", "green", "blue", "white"};
  for (int i = 0; i < 4; ++i)
    sprites.push_back(std::make_shared<engine::SpriteAsset>(
        names[i], texture, engine::PixelRect{8.0f * i, 0, 8, 8}, glm::vec2(0.5f), 100.0f));
  return std::make_shared<engine::SpriteAtlasAsset>("colours", texture, std::move(sprites));
}

std::shared_ptr<SkeletonData> DecodeSkeleton(const std::string& json) {
  const std::vector<std::uint8_t> bytes(json.begin(), json.end());
  return SkeletonData::Decode("spark", bytes, [](const std::string& name) {
    return name == "colours" ? Atlas() : nullptr;
  });
}

// A skeleton of one bone "b" (and a slot "s" on it showing "red" or "green") with one animation
// "a" made of `timelines`, `events` and `duration`.
std::shared_ptr<SkeletonData> OneBone(const std::string& bone_timelines,
                                      const std::string& slot_timelines = "{}",
                                      const std::string& events = "[]",
                                      const std::string& setup = R"("rotation": 10)") {
  return DecodeSkeleton(R"({"atlas": "colours",
    "bones": [{"name": "b", )" +
                        setup + R"(}],
    "slots": [{"name": "s", "bone": "b", "attachment": "red", "attachments": {"red": {}, "green": {}}}],
    "events": {"hit": {"int": 7, "float": 0.5, "string": "boom"}, "tick": {}},
    "animations": {"a": {"bones": {"b": )" +
                        bone_timelines + R"(}, "slots": {"s": )" + slot_timelines +
                        R"(}, "events": )" + events + R"(}}})");
}

// Bone world positions through parent chains: each case lists bones (parents may come later in
// the file) and where the last bone's origin and a point 10 along its x axis end up.
struct ChainCase {
  const char* name;
  const char* bones;
  glm::vec2 origin;
  glm::vec2 tip;
};

class BoneChainTest : public ::testing::TestWithParam<ChainCase> {};

TEST_P(BoneChainTest, WorldTransformsComposeParentFirst) {
  auto data =
      DecodeSkeleton(std::string(R"({"atlas": "colours", "bones": )") + GetParam().bones + "}");
  ASSERT_TRUE(data);
  Skeleton skeleton(data);
  const engine::Affine2& world = skeleton.world(data->FindBone("last"));
  const glm::vec2 origin = world.Apply({0, 0});
  const glm::vec2 tip = world.Apply({10, 0});
  EXPECT_NEAR(origin.x, GetParam().origin.x, 1e-3);
  EXPECT_NEAR(origin.y, GetParam().origin.y, 1e-3);
  EXPECT_NEAR(tip.x, GetParam().tip.x, 1e-3);
  EXPECT_NEAR(tip.y, GetParam().tip.y, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(
    Chains, BoneChainTest,
    ::testing::Values(
        ChainCase{"Root", R"([{"name": "last", "x": 10, "y": 5}])", {10, 5}, {20, 5}},
        ChainCase{
            "RotatedParent",
            R"([{"name": "root", "rotation": 90}, {"name": "last", "parent": "root", "x": 10}])",
            {0, 10},
            {0, 20}},
        ChainCase{
            "ScaledParent",
            R"([{"name": "root", "scaleX": 2, "scaleY": 3}, {"name": "last", "parent": "root", "x": 10, "y": 1}])",
            {20, 3},
            {40, 3}},
        ChainCase{
            "ThreeDeepWithTurns",
            R"([{"name": "root", "x": 1}, {"name": "mid", "parent": "root", "x": 10, "rotation": 90},
                      {"name": "last", "parent": "mid", "x": 5, "rotation": 90}])",
            {11, 5},
            {1, 5}},
        ChainCase{
            "ChildListedBeforeItsParent",
            R"([{"name": "last", "parent": "root", "x": 10}, {"name": "root", "y": 4, "rotation": 180}])",
            {-10, 4},
            {-20, 4}},
        ChainCase{
            "ShearTiltsTheYAxis",
            R"([{"name": "root", "shearY": -45}, {"name": "last", "parent": "root", "y": 10}])",
            {7.0711f, 7.0711f},
            {17.0711f, 7.0711f}}),
    [](const auto& info) { return std::string(info.param.name); });

// One timeline of each kind and each curve, sampled at a time: the pose that results.
struct TimelineCase {
  const char* name;
  const char* bone_timelines;
  const char* slot_timelines;
  float time;
  // What to read: "rotation", "x", "y", "scaleX", "attachment" (its index in name order, so
  // green 0 and red 1; -1 none), "red".
  const char* read;
  float expected;
};

float Read(const Skeleton& skeleton, const std::string& what) {
  const engine::BonePose& pose = skeleton.poses()[0];
  if (what == "rotation") return pose.rotation;
  if (what == "x") return pose.x;
  if (what == "y") return pose.y;
  if (what == "scaleX") return pose.scale_x;
  if (what == "attachment") return static_cast<float>(skeleton.slots()[0].attachment);
  return skeleton.slots()[0].color.r;
}

class TimelineTest : public ::testing::TestWithParam<TimelineCase> {};

TEST_P(TimelineTest, PosesTheSkeletonAtTheSampledTime) {
  const TimelineCase& c = GetParam();
  auto data =
      OneBone(c.bone_timelines, c.slot_timelines, "[]", R"("rotation": 10, "x": 1, "scaleX": 2)");
  ASSERT_TRUE(data);
  Skeleton skeleton(data);
  AnimationTracks tracks(data);
  ASSERT_TRUE(tracks.SetAnimation(0, "a", false));
  if (c.time > 0) tracks.Update(c.time);
  tracks.Apply(skeleton);
  EXPECT_NEAR(Read(skeleton, c.read), c.expected, 1e-3) << c.name;
}

constexpr const char* kRotate =
    R"({"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 80}]})";
constexpr const char* kNoSlot = "{}";

INSTANTIATE_TEST_SUITE_P(
    Kinds, TimelineTest,
    ::testing::Values(
        // Rotation adds to the setup rotation of 10.
        TimelineCase{"RotateLinearHalfway", kRotate, kNoSlot, 0.5f, "rotation", 50},
        TimelineCase{"RotateAtStart", kRotate, kNoSlot, 0, "rotation", 10},
        TimelineCase{"RotateHeldAfterTheLastKey",
                     R"({"rotate": [{"time": 0, "angle": 0}, {"time": 0.5, "angle": 80}]})",
                     kNoSlot, 0.75f, "rotation", 90},
        TimelineCase{"RotateBeforeTheFirstKey",
                     R"({"rotate": [{"time": 0.5, "angle": 30}, {"time": 1, "angle": 80}]})",
                     kNoSlot, 0.25f, "rotation", 10},
        TimelineCase{
            "RotateStepped",
            R"({"rotate": [{"time": 0, "angle": 0, "curve": "stepped"}, {"time": 1, "angle": 80}]})",
            kNoSlot, 0.9f, "rotation", 10},
        // x rises evenly and y as the cube of the time: a fraction of 1/8 at half time.
        TimelineCase{
            "RotateBezier",
            R"({"rotate": [{"time": 0, "angle": 0, "curve": [0.3333333, 0, 0.6666667, 0]}, {"time": 1, "angle": 80}]})",
            kNoSlot, 0.5f, "rotation", 20},
        // Translation adds to the setup position (x 1).
        TimelineCase{
            "TranslateX",
            R"({"translate": [{"time": 0, "x": 0, "y": 0}, {"time": 1, "x": 10, "y": -4}]})",
            kNoSlot, 0.25f, "x", 3.5f},
        TimelineCase{
            "TranslateY",
            R"({"translate": [{"time": 0, "x": 0, "y": 0}, {"time": 1, "x": 10, "y": -4}]})",
            kNoSlot, 0.25f, "y", -1},
        // Scale multiplies the setup scale (x 2).
        TimelineCase{"Scale",
                     R"({"scale": [{"time": 0, "x": 1, "y": 1}, {"time": 1, "x": 3, "y": 1}]})",
                     kNoSlot, 0.5f, "scaleX", 4},
        TimelineCase{
            "AttachmentBeforeItsKey", "{}",
            R"({"attachment": [{"time": 0.5, "name": "green"}, {"time": 0.8, "name": null}]})",
            0.25f, "attachment", 1},
        TimelineCase{
            "AttachmentSwitched", "{}",
            R"({"attachment": [{"time": 0.5, "name": "green"}, {"time": 0.8, "name": null}]})",
            0.6f, "attachment", 0},
        TimelineCase{
            "AttachmentHidden", "{}",
            R"({"attachment": [{"time": 0.5, "name": "green"}, {"time": 0.8, "name": null}]})",
            0.9f, "attachment", -1},
        TimelineCase{
            "ColorLinear", "{}",
            R"({"color": [{"time": 0, "color": [1, 0, 0, 1]}, {"time": 1, "color": [0, 0, 1, 1]}]})",
            0.25f, "red", 0.75f},
        TimelineCase{
            "ColorStepped", "{}",
            R"({"color": [{"time": 0, "color": [1, 0, 0, 1], "curve": "stepped"}, {"time": 1, "color": [0, 0, 1, 1]}]})",
            0.75f, "red", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Records what the tracks report, as text: "complete a", "event hit 7 0.5 boom".
struct Recorder {
  explicit Recorder(AnimationTracks& tracks) {
    tracks.AddCompleteListener(
        [this](const engine::TrackEntry& entry) { seen.push_back("complete " + entry.name()); });
    tracks.AddEventListener([this](const engine::TrackEntry&, const engine::SkeletonEvent& e) {
      char value[32];
      std::snprintf(value, sizeof value, "%g", e.float_value);
      seen.push_back("event " + e.name + " " + std::to_string(e.int_value) + " " + value + " " +
                     e.string_value);
    });
  }
  int Count(const std::string& what) const {
    return static_cast<int>(std::count(seen.begin(), seen.end(), what));
  }
  std::vector<std::string> seen;
};

// One second long; `hit` at 0.5.
std::shared_ptr<SkeletonData> Timed(
    const std::string& events = R"([{"time": 0.5, "name": "hit"}])") {
  return OneBone(kRotate, "{}", events);
}

TEST(SkeletonTracksTest, ALoopCompletesOnceAtEveryEndAcrossFrames) {
  // Frames of a third of a second never land on the end; frames of a quarter land on it exactly.
  for (float step : {1.0f / 3.0f, 0.25f, 1.0f / 30.0f}) {
    auto data = Timed();
    AnimationTracks tracks(data);
    Recorder recorder(tracks);
    tracks.SetAnimation(0, "a", true);
    const int frames = static_cast<int>(std::lround(3.75f / step));
    for (int i = 0; i < frames; ++i) tracks.Update(step);
    EXPECT_EQ(recorder.Count("complete a"), 3) << "step " << step;
    EXPECT_EQ(recorder.Count("event hit 7 0.5 boom"), 4) << "step " << step;
  }
}

TEST(SkeletonTracksTest, AOneShotCompletesOnceAndHoldsItsLastPose) {
  auto data = Timed();
  Skeleton skeleton(data);
  AnimationTracks tracks(data);
  Recorder recorder(tracks);
  tracks.SetAnimation(0, "a", false);
  for (int i = 0; i < 90; ++i) tracks.Update(1.0f / 30);
  EXPECT_EQ(recorder.seen, (std::vector<std::string>{"event hit 7 0.5 boom", "complete a"}));
  tracks.Apply(skeleton);
  EXPECT_NEAR(skeleton.poses()[0].rotation, 90, 1e-3);
}

TEST(SkeletonTracksTest, OneUpdateOverSeveralLoopsReportsEachInOrder) {
  auto data = Timed();
  AnimationTracks tracks(data);
  Recorder recorder(tracks);
  tracks.SetAnimation(0, "a", true);
  tracks.Update(2.75f);
  EXPECT_EQ(recorder.seen,
            (std::vector<std::string>{"event hit 7 0.5 boom", "complete a", "event hit 7 0.5 boom",
                                      "complete a", "event hit 7 0.5 boom"}));
}

// Events keyed at the start, in the middle, on a frame boundary and at the very end are each
// raised once per pass.
struct EventCase {
  const char* name;
  float time;
  bool loop;
  int expected;  // raised in 2.5 seconds of 0.1-second frames
};

class SkeletonEventTest : public ::testing::TestWithParam<EventCase> {};

TEST_P(SkeletonEventTest, IsRaisedOncePerPass) {
  auto data =
      Timed(R"([{"time": )" + std::to_string(GetParam().time) + R"(, "name": "tick", "int": 3}])");
  AnimationTracks tracks(data);
  Recorder recorder(tracks);
  tracks.SetAnimation(0, "a", GetParam().loop);
  for (int i = 0; i < 25; ++i) tracks.Update(0.1f);
  EXPECT_EQ(recorder.Count("event tick 3 0 "), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Times, SkeletonEventTest,
                         ::testing::Values(EventCase{"AtStartOnce", 0, false, 1},
                                           EventCase{"AtStartLooping", 0, true, 3},
                                           EventCase{"BetweenFramesLooping", 0.55f, true, 2},
                                           EventCase{"OnAFrameLooping", 0.3f, true, 3},
                                           EventCase{"AtTheEndOnce", 1, false, 1},
                                           EventCase{"AtTheEndLooping", 1, true, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SkeletonTracksTest, ReplacingATrackDropsTheOldAnimationWithoutACompletion) {
  auto data = DecodeSkeleton(R"({"atlas": "colours", "bones": [{"name": "b"}],
    "animations": {"first": {"bones": {"b": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 10}]}}},
                   "second": {"duration": 2, "bones": {"b": {"translate": [{"time": 0, "x": 5, "y": 0}]}}}}})");
  Skeleton skeleton(data);
  AnimationTracks tracks(data);
  Recorder recorder(tracks);
  tracks.SetAnimation(0, "first", false);
  tracks.Update(0.9f);
  tracks.SetAnimation(0, "second", false);
  tracks.Update(0.9f);
  tracks.Apply(skeleton);
  EXPECT_TRUE(recorder.seen.empty());
  EXPECT_EQ(tracks.GetCurrent(0)->name(), "second");
  EXPECT_NEAR(skeleton.poses()[0].rotation, 0, 1e-3);  // the first no longer poses the bone
  EXPECT_NEAR(skeleton.poses()[0].x, 5, 1e-3);
  tracks.Update(1.2f);
  EXPECT_EQ(recorder.seen, (std::vector<std::string>{"complete second"}));
}

TEST(SkeletonTracksTest, AHigherTrackOverridesWhatItKeysAndMixesIn) {
  auto data = DecodeSkeleton(R"({"atlas": "colours", "bones": [{"name": "b"}],
    "animations": {"turn": {"bones": {"b": {"rotate": [{"time": 0, "angle": 40}], "translate": [{"time": 0, "x": 3, "y": 0}]}}},
                   "tilt": {"bones": {"b": {"rotate": [{"time": 0, "angle": 80}]}}}}})");
  Skeleton skeleton(data);
  AnimationTracks tracks(data);
  tracks.SetAnimation(0, "turn", true);
  tracks.SetAnimation(1, "tilt", true);
  tracks.Update(0.1f);
  tracks.Apply(skeleton);
  EXPECT_NEAR(skeleton.poses()[0].rotation, 80, 1e-3);
  EXPECT_NEAR(skeleton.poses()[0].x, 3, 1e-3);  // not keyed by track 1: track 0's value
  // Replaced with a mix: halfway through it the pose is halfway between the two.
  tracks.default_mix = 1;
  tracks.SetAnimation(1, "turn", true);
  tracks.Update(0.5f);
  tracks.Apply(skeleton);
  EXPECT_NEAR(skeleton.poses()[0].rotation, 60, 1e-3);
  tracks.Update(0.5f);
  tracks.Apply(skeleton);
  EXPECT_NEAR(skeleton.poses()[0].rotation, 40, 1e-3);
}

TEST(SkeletonTracksTest, AListenerMaySetTheNextAnimation) {
  auto data = Timed();
  AnimationTracks tracks(data);
  int completions = 0;
  tracks.AddCompleteListener([&](const engine::TrackEntry&) {
    if (++completions < 3) tracks.SetAnimation(0, "a", false);
  });
  tracks.SetAnimation(0, "a", false);
  for (int i = 0; i < 150; ++i) tracks.Update(1.0f / 30);
  EXPECT_EQ(completions, 3);
}

TEST(SkeletonTracksTest, AnUnknownAnimationNameIsAnErrorAndChangesNothing) {
  engine::ScopedLogCapture log;
  auto data = Timed();
  AnimationTracks tracks(data);
  tracks.SetAnimation(0, "a", true);
  EXPECT_EQ(tracks.SetAnimation(0, "nope", false), nullptr);
  EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "skeleton 'spark' has no animation 'nope'"));
  EXPECT_EQ(tracks.GetCurrent(0)->name(), "a");
}

// Bad files: the error names what is wrong.
struct BadFileCase {
  const char* name;
  const char* json;
  const char* error;
};

class BadSkeletonTest : public ::testing::TestWithParam<BadFileCase> {};

TEST_P(BadSkeletonTest, IsRefusedNamingTheFault) {
  try {
    DecodeSkeleton(GetParam().json);
    FAIL() << "decoded";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().error), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadSkeletonTest,
    ::testing::Values(
        BadFileCase{"UnknownParent",
                    R"({"atlas": "colours", "bones": [{"name": "arm", "parent": "body"}]})",
                    "bone 'arm' names an unknown parent 'body'"},
        BadFileCase{
            "Cycle",
            R"({"atlas": "colours", "bones": [{"name": "a", "parent": "b"}, {"name": "b", "parent": "a"}]})",
            "is its own ancestor"},
        BadFileCase{
            "SlotOnUnknownBone",
            R"({"atlas": "colours", "bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "leg"}]})",
            "slot 's' names an unknown bone 'leg'"},
        BadFileCase{
            "RegionNotInTheAtlas",
            R"({"atlas": "colours", "bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a", "attachments": {"x": {"region": "purple"}}}]})",
            "names region 'purple', which atlas 'colours' does not have"},
        BadFileCase{"MissingAtlas", R"({"atlas": "other", "bones": [{"name": "a"}]})",
                    "atlas 'other' is missing"},
        BadFileCase{
            "TimelineOnUnknownBone",
            R"({"atlas": "colours", "bones": [{"name": "a"}], "animations": {"go": {"bones": {"z": {"rotate": [{"time": 0}]}}}}})",
            "animation 'go' names an unknown bone 'z'"},
        BadFileCase{
            "KeysOutOfOrder",
            R"({"atlas": "colours", "bones": [{"name": "a"}], "animations": {"go": {"bones": {"a": {"rotate": [{"time": 1}, {"time": 0.5}]}}}}})",
            "keys out of time order"},
        BadFileCase{
            "UnknownEvent",
            R"({"atlas": "colours", "bones": [{"name": "a"}], "animations": {"go": {"events": [{"time": 0, "name": "bang"}]}}})",
            "raises an unknown event 'bang'"},
        BadFileCase{"NotJson", "{", "not valid JSON"}),
    [](const auto& info) { return std::string(info.param.name); });

// Through the frame loop: a renderer's playback advances with the frames, times its time scale,
// and not while frozen or inactive.
class SkeletonLoopTest : public ::testing::Test {
 protected:
  void TearDown() override { engine::World::Get().Shutdown(); }

  engine::SkeletonRenderer* AddRenderer(int& completions) {
    auto* object = engine::SceneObject::Create("Spark");
    auto* renderer = object->AddComponent<engine::SkeletonRenderer>();
    renderer->playback().starting_animation = "a";
    renderer->playback().starting_loop = true;
    renderer->playback().set_data(Timed());
    renderer->playback().tracks()->AddCompleteListener(
        [&completions](const engine::TrackEntry&) { ++completions; });
    return renderer;
  }

  engine::Loop loop_{engine::World::Get()};
};

TEST_F(SkeletonLoopTest, TimeScaleFreezeAndActivityGovernTheAdvance) {
  int completions = 0;
  auto* renderer = AddRenderer(completions);
  loop_.StepFrames(31, 30);  // just over a second
  EXPECT_EQ(completions, 1);
  renderer->playback().time_scale = 2;
  loop_.StepFrames(30, 30);
  EXPECT_EQ(completions, 3);
  renderer->playback().frozen = true;
  const float time = renderer->playback().tracks()->GetCurrent(0)->time;
  loop_.StepFrames(60, 30);
  EXPECT_EQ(completions, 3);
  EXPECT_EQ(renderer->playback().tracks()->GetCurrent(0)->time, time);
  renderer->playback().frozen = false;
  renderer->scene_object()->SetActive(false);
  loop_.StepFrames(60, 30);
  EXPECT_EQ(completions, 3);
  renderer->scene_object()->SetActive(true);
  loop_.StepFrames(18, 30);  // still twice as fast: 1.2 seconds of animation
  EXPECT_EQ(completions, 4);
}

TEST_F(SkeletonLoopTest, AStartingAnimationTheDataLacksPlaysNothing) {
  engine::ScopedLogCapture log;
  auto* object = engine::SceneObject::Create("Spark");
  auto* renderer = object->AddComponent<engine::SkeletonRenderer>();
  renderer->playback().starting_animation = "missing";
  renderer->playback().set_data(Timed());
  EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "has no animation 'missing'"));
  EXPECT_EQ(renderer->playback().tracks()->GetCurrent(0), nullptr);
  loop_.StepFrames(3, 30);  // the frame goes on
}

}  // namespace
