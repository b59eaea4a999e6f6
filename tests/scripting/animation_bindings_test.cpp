#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>

#include "engine/animation/clip_animation.h"
#include "engine/animation/state_machine.h"
#include "engine/bundle/animator_controller_asset.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/world.h"
#include "tests/scripting/lua_fixture.h"

namespace {

using scripting_test::LuaFixture;

// A clip moving "Arm" along x from 0 to 1 in 1 s.
std::shared_ptr<engine::AnimationClip> MoveClip(const std::string& name) {
  auto clip = std::make_shared<engine::AnimationClip>();
  clip->name = name;
  clip->length = 1;
  engine::TransformCurve curve;
  curve.path = "Arm";
  curve.keys = {{0, glm::vec4(0.0f)}, {1, glm::vec4(1, 0, 0, 0)}};
  clip->curves.push_back(curve);
  return clip;
}

class AnimationBindingsTest : public LuaFixture {
 protected:
  AnimationBindingsTest() {
    card = engine::SceneObject::Create("Card");
    arm = engine::SceneObject::Create("Arm", &card->transform());
  }
  ~AnimationBindingsTest() override { engine::World::Get().Shutdown(); }

  engine::SceneObject* card;
  engine::SceneObject* arm;
};

TEST_F(AnimationBindingsTest, ScriptsPlayAndStopClipsAndSetAStatesSpeed) {
  auto* clips = card->AddComponent<engine::ClipAnimation>();
  clips->play_automatically = false;
  clips->AddClip(MoveClip("Take 001"));
  Run(R"(
    anim = Engine.SceneObject.Find('Card'):GetComponent(Engine.ClipAnimation)
    anim:GetState('Take 001').speed = 2
    played = anim:Play()
  )");
  EXPECT_TRUE(Eval<bool>("played"));
  EXPECT_TRUE(Eval<bool>("anim:IsPlaying('Take 001')"));
  loop.Step(0.25);
  EXPECT_NEAR(arm->transform().local_position().x, 0.5f, 1e-4);
  EXPECT_DOUBLE_EQ(Eval<double>("anim:GetState('Take 001').normalizedTime"), 0.5);
  Run("anim:Stop()");
  EXPECT_FALSE(Eval<bool>("anim:IsPlaying()"));
  EXPECT_FALSE(Eval<bool>("anim:Play('Take 002')"));
  EXPECT_TRUE(Eval<bool>("anim:GetState('Take 002') == nil"));
  Run("anim:GetState('Take 001').wrapMode = 'pingPong'");
  EXPECT_EQ(clips->GetState("Take 001")->wrap_mode(), engine::ClipWrap::PingPong);
  EXPECT_NE(ErrorOf("anim:GetState('Take 001').wrapMode = 'sideways'"), "");
}

TEST_F(AnimationBindingsTest, ScriptsDriveAStateMachineByItsParameters) {
  const std::string json = R"({
    "parameters": [{"name": "Speed", "type": "float"}, {"name": "Jump", "type": "trigger"},
                   {"name": "Lives", "type": "int"}, {"name": "Happy", "type": "bool"}],
    "states": [{"name": "Idle", "transitions": [{"to": "Run", "conditions":
                 [{"parameter": "Speed", "mode": "greater", "threshold": 0.5}]}]},
               {"name": "Run", "clip": "move", "loop": true,
                "transitions": [{"to": "Jump", "conditions": [{"parameter": "Jump"}]}]},
               {"name": "Jump"}]})";
  auto* machine = card->AddComponent<engine::AnimationStateMachine>();
  machine->AddClip(MoveClip("move"));
  machine->set_controller(engine::AnimatorControllerAsset::Decode(
      "hero", std::span(reinterpret_cast<const std::uint8_t*>(json.data()), json.size())));
  Run(R"(
    m = Engine.SceneObject.Find('Card'):GetComponent(Engine.AnimationStateMachine)
    m:SetFloat('Speed', 1)
    m:SetInteger('Lives', 3)
    m:SetBool('Happy', true)
  )");
  Frame();
  EXPECT_TRUE(Eval<bool>("m:CurrentStateInfo(0):IsName('Run')"));
  EXPECT_EQ(Eval<int32_t>("m:CurrentStateInfo(0).nameHash"),
            engine::AnimationStateMachine::StateHash("Run"));
  EXPECT_EQ(Eval<int32_t>("Engine.AnimationStateMachine.StateHash('Run')"),
            engine::AnimationStateMachine::StateHash("Run"));
  EXPECT_EQ(Eval<double>("m:GetFloat('Speed')"), 1);
  EXPECT_EQ(Eval<int32_t>("m:GetInteger('Lives')"), 3);
  EXPECT_TRUE(Eval<bool>("m:GetBool('Happy')"));
  Run("m.speed = 0.5");
  loop.Step(1);
  EXPECT_NEAR(Eval<double>("m:CurrentStateInfo(0).normalizedTime"), 0.5, 1e-9);
  EXPECT_TRUE(Eval<bool>("m:CurrentStateInfo(0).loop"));
  Run("m:SetTrigger('Jump')");
  Frame();
  EXPECT_EQ(Eval<std::string>("m:CurrentStateInfo(0).name"), "Jump");
  EXPECT_FALSE(Eval<bool>("m:GetBool('Jump')")) << "the trigger was used up";
  EXPECT_FALSE(Eval<bool>("m:SetFloat('speed', 1)"));
  EXPECT_TRUE(Eval<bool>("m:Play('Idle')"));
  EXPECT_EQ(Eval<std::string>("m.controller.parameterNames[1]"), "Speed");
}

}  // namespace
