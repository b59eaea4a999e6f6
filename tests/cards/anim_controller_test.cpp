// The effect controller: a skeleton's animation, an animator's state or a timed display played a
// number of times, the object hidden at the end and the script called back with its name. The
// effects come from templates of the packed test space and are driven by real Lua.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/tween/tweens.h"
#include "tests/cards/card_table.h"

namespace {

using cards_test::CardTableTest;
using cards_test::kGlowColour;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

class AnimControllerTest : public CardTableTest {
 protected:
  bool Shown() { return Bool("effect.sceneObject.activeSelf"); }
  bool GlowAtCentre() { return PixelAt(Render(), {0, 0}) == kGlowColour; }
  int CountLogged(const std::string& line) const {
    int n = 0;
    for (const auto& logged : log->Lines()) n += logged.text == line;
    return n;
  }
  // Frames of 1/30 s for `seconds`.
  void Seconds(double seconds) { Frames(static_cast<int>(seconds * 30 + 0.5)); }
};

TEST_F(AnimControllerTest, AnAnimatorsStatePlaysTheTimesAskedThenHidesAndCallsBackOnce) {
  Run("MakeEffect('Blink', 'Blink') effect:setAnimCallback(Journalling('done')) effect:play(3)");
  // The clip moves Dot one unit in 0.5 s; a restart brings it back to the start.
  int restarts = 0;
  float last = 0;
  for (int frame = 0; frame < 40; ++frame) {
    Frames(1);
    const float x = static_cast<float>(Number("effect.transform:Find('Dot').localPosition.x"));
    if (x < last) ++restarts;
    last = x;
  }
  EXPECT_EQ(restarts, 2);
  EXPECT_TRUE(Shown());
  EXPECT_THAT(Take(), IsEmpty());
  Seconds(0.5);
  EXPECT_FALSE(Shown());
  Seconds(1);
  EXPECT_THAT(Take(), ElementsAre("done Blink"));
}

TEST_F(AnimControllerTest,
       AnAnimatorsTriggerChosenByNameLeadsToALoopingStateThatCallsBackEachFrame) {
  Run("MakeEffect('Blink', 'Blink') effect:play('Hold', Journalling('loop'))");
  Frames(1);
  EXPECT_EQ(Text("effect.animator:CurrentStateInfo(0).name"), "Held");
  Seconds(0.4);
  EXPECT_THAT(Take(), IsEmpty());  // the first loop has not ended
  Seconds(0.2);
  const size_t calls = Take().size();
  EXPECT_GE(calls, 2u);  // every frame from the end of the first loop on
  Frames(3);
  EXPECT_EQ(Take().size(), 3u);
  EXPECT_TRUE(Shown());
}

TEST_F(AnimControllerTest, AnEndlessSkeletonCallsBackAtEveryLoopAndStopHidesItAndCallsOnceMore) {
  Run("MakeEffect('Pulse', 'Pulse') effect:play(-1) effect:setAnimCallback(Journalling('loop'))");
  EXPECT_TRUE(Bool("effect.skeleton.startingLoop"));
  Seconds(1.6);  // three loops of 0.5 s
  EXPECT_THAT(Take(), ElementsAre("loop Pulse", "loop Pulse", "loop Pulse"));
  EXPECT_TRUE(GlowAtCentre());
  Run("effect:stop()");
  EXPECT_THAT(Take(), ElementsAre("loop Pulse"));
  EXPECT_FALSE(Shown());
  EXPECT_FALSE(GlowAtCentre());
  Seconds(1);
  EXPECT_THAT(Take(), IsEmpty());
}

TEST_F(AnimControllerTest, ASkeletonPlayedTwiceHidesAfterTheSecondPlayAndCallsBackOnce) {
  Run("MakeEffect('Pulse', 'Pulse') effect:play(2) effect:setAnimCallback(Journalling('done'))");
  Seconds(0.8);
  EXPECT_TRUE(Shown());
  EXPECT_TRUE(GlowAtCentre());
  EXPECT_THAT(Take(), IsEmpty());
  EXPECT_FALSE(LoggedLine("spineState.Complete end"));
  Seconds(0.4);
  EXPECT_THAT(Take(), ElementsAre("done Pulse"));
  EXPECT_TRUE(LoggedLine("spineState.Complete end"));
  EXPECT_FALSE(Shown());
  EXPECT_FALSE(GlowAtCentre());
}

TEST_F(AnimControllerTest, TheSkeletonsCompletionListenerIsAttachedOnce) {
  Run("MakeEffect('Pulse', 'Pulse') for i = 1, 3 do effect:play(Journalling('done')) end");
  Seconds(0.6);
  EXPECT_THAT(Take(), ElementsAre("done Pulse"));
  EXPECT_EQ(CountLogged("spineState.Complete end"), 1);
  Run("effect:play(1)");
  Seconds(0.6);
  EXPECT_THAT(Take(), ElementsAre("done Pulse"));
}

TEST_F(AnimControllerTest, ATimedDisplayLastsItsTimeLongerByThePauseThenHidesAndCallsBack) {
  Run("MakeEffect('Timed', 'Timed') effect:play(Journalling('done'))");
  Seconds(1);
  Run("effect:pause()");
  EXPECT_TRUE(Bool("effect.skeleton.freeze"));
  Seconds(1);
  Run("effect:resume()");
  EXPECT_FALSE(Bool("effect.skeleton.freeze"));
  Seconds(0.9);
  EXPECT_TRUE(Shown());
  EXPECT_THAT(Take(), IsEmpty());
  Seconds(0.2);
  EXPECT_FALSE(Shown());
  EXPECT_THAT(Take(), ElementsAre("done Timed"));
  // The skeleton's own end (after 0.5 s) decided nothing: no listener is attached for a timer.
  EXPECT_FALSE(LoggedLine("spineState.Complete end"));
}

TEST_F(AnimControllerTest, SeveralRepetitionsWithAPlayTimeStartNoTimer) {
  Run("MakeEffect('Timed', 'Timed') effect:setAnimCallback(Journalling('done'))");
  const size_t tweens = engine::Tweens::Get().active_count();
  Run("effect:play(2)");
  EXPECT_EQ(engine::Tweens::Get().active_count(), tweens);
  Seconds(3);
  EXPECT_TRUE(Shown());
  EXPECT_THAT(Take(), IsEmpty());
}

TEST_F(AnimControllerTest, AnotherPlayReplacesTheTimerOfTheOneBefore) {
  Run("MakeEffect('Timed', 'Timed') effect:play(Journalling('first'))");
  Seconds(1);
  Run("effect:play(Journalling('second'))");
  Seconds(1.5);
  EXPECT_TRUE(Shown());
  Seconds(0.6);
  EXPECT_FALSE(Shown());
  EXPECT_THAT(Take(), ElementsAre("second Timed"));
}

TEST_F(AnimControllerTest, WithNeitherSkeletonNorAnimatorPlayShowsTheObjectAndKeepsTheCallback) {
  Run("bare = Engine.SceneObject.New('Bare') effect = bare:AddComponent(AnimController) "
      "bare:SetActive(false) effect:play('anything', Journalling('done'))");
  EXPECT_TRUE(Shown());
  Seconds(2);
  EXPECT_THAT(Take(), IsEmpty());
  Run("effect:stop()");
  EXPECT_FALSE(Shown());
  EXPECT_THAT(Take(), ElementsAre("done Bare"));
  // With a play time the timer ends it.
  Run("effect.animPlayTime = 0.5 effect:play('anything', Journalling('timed'))");
  EXPECT_TRUE(Shown());
  Seconds(0.6);
  EXPECT_FALSE(Shown());
  EXPECT_THAT(Take(), ElementsAre("timed Bare"));
}

TEST_F(AnimControllerTest, TheTemplateSetsTheFieldsScriptsSee) {
  Run("MakeEffect('Timed', 'Timed')");
  EXPECT_EQ(Number("effect.animPlayTime"), 2);
  EXPECT_TRUE(Bool("effect.isAutoHide"));
  EXPECT_TRUE(
      Bool("effect.skeleton == effect.transform:Find('Glow').sceneObject:GetComponent("
           "Engine.SkeletonRenderer)"));
  EXPECT_TRUE(Bool("effect.animator == nil"));
  Run("MakeEffect('Blink', 'Blink')");
  EXPECT_TRUE(
      Bool("effect.animator == effect.sceneObject:GetComponent(Engine.AnimationStateMachine)"));
  Run("effect.isAutoHide = false effect.animPlayTime = 1.5");
  EXPECT_FALSE(Bool("effect.isAutoHide"));
  EXPECT_EQ(Number("effect.animPlayTime"), 1.5);
  EXPECT_THAT(ErrorOf("effect.skeleton = effect.animator"),
              HasSubstr("is not a SkeletonImage or a SkeletonRenderer"));
}

TEST_F(AnimControllerTest, ACopyOfTheObjectPlaysItsOwnSkeleton) {
  Run("MakeEffect('Timed', 'Timed') original = effect "
      "copy = Engine.SceneObject.Instantiate(effect.sceneObject):GetComponent(AnimController)");
  EXPECT_TRUE(
      Bool("copy.skeleton == copy.transform:Find('Glow').sceneObject:GetComponent("
           "Engine.SkeletonRenderer)"));
  Run("copy:pause()");
  EXPECT_TRUE(Bool("copy.skeleton.freeze"));
  EXPECT_FALSE(Bool("original.skeleton.freeze"));
}

TEST_F(AnimControllerTest, PlayOnADestroyedEffectIsALuaError) {
  Run("MakeEffect('Pulse', 'Pulse') Engine.Object.Destroy(effect.sceneObject)");
  Frames(1);
  EXPECT_THAT(ErrorOf("effect:play(1)"), HasSubstr("attempt to index play on a nil value"));
}

TEST_F(AnimControllerTest, ACallbackThatRaisesIsLoggedAndTheControllerPlaysOn) {
  Run("MakeEffect('Pulse', 'Pulse') effect:play(function(name) error('broken ' .. name) end)");
  Seconds(0.6);
  EXPECT_FALSE(Shown());
  bool logged = false;
  for (const auto& line : log->Lines())
    logged |= line.level == engine::LogLevel::Error &&
              line.text.find("broken Pulse") != std::string::npos;
  EXPECT_TRUE(logged);
  Run("effect:play(Journalling('again'))");
  Seconds(0.6);
  EXPECT_THAT(Take(), ElementsAre("again Pulse"));
}

TEST_F(AnimControllerTest, AnAnimationTheSkeletonLacksIsTheSkeletonsErrorAndPlayGoesOnLater) {
  Run("MakeEffect('Pulse', 'Pulse') effect:play('missing', Journalling('done'))");
  bool logged = false;
  for (const auto& line : log->Lines())
    logged |= line.level == engine::LogLevel::Error &&
              line.text.find("has no animation 'missing'") != std::string::npos;
  EXPECT_TRUE(logged);
  EXPECT_EQ(Text("effect.skeleton.startingAnimation"), "missing");
  Seconds(1);
  Take();  // what the track played before ends as it would have
  Run("effect:play('pulse', Journalling('found'))");
  Seconds(0.6);
  EXPECT_THAT(Take(), ElementsAre("found Pulse"));
}

}  // namespace
