#include <gtest/gtest.h>

#include <string>

#include "engine/animation/clip_animation.h"
#include "engine/animation/state_machine.h"
#include "engine/animation/template_types.h"
#include "engine/bundle/template_asset.h"
#include "engine/log.h"
#include "engine/loop.h"
#include "engine/template_instantiation.h"
#include "engine/transform.h"
#include "engine/world.h"

namespace {

class AnimationTemplateTest : public testing::Test {
 protected:
  AnimationTemplateTest() { engine::RegisterAnimationTemplateTypes(); }
  ~AnimationTemplateTest() override { world.Shutdown(); }

  engine::SceneObject* Instantiate(const std::string& json) {
    asset = engine::TemplateAsset::Decode(
        "hero", {reinterpret_cast<const std::uint8_t*>(json.data()), json.size()});
    return engine::InstantiateTemplate(*asset);
  }
  static float X(engine::SceneObject* root, const char* path) {
    return root->transform().Find(path)->local_position().x;
  }

  engine::World& world = engine::World::Get();
  engine::Loop loop{world};
  engine::ScopedLogCapture log;
  std::shared_ptr<engine::TemplateAsset> asset;
};

// Joins JSON pieces (GCC's bounds warning trips over chains of string additions).
std::string Joined(std::initializer_list<std::string_view> pieces) {
  std::string text;
  for (std::string_view piece : pieces) text.append(piece);
  return text;
}

constexpr const char* kMove = R"({"name": "wave", "speed": 2, "curves": [{"path": "Arm",
    "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [1, 0, 0]}]}]})";

TEST_F(AnimationTemplateTest, AClipAnimationComesWithItsClipsAndPlaysItsDefault) {
  engine::SceneObject* root = Instantiate(Joined({R"({"name": "Hero", "children": [{"name": "Arm"}],
      "components": [{"type": "ClipAnimation", "properties": {"clips": [)",
                                                  kMove, R"(], "defaultClip": "wave"}}]})"}));
  auto* animation = root->GetComponent<engine::ClipAnimation>();
  ASSERT_NE(animation, nullptr);
  EXPECT_EQ(animation->GetState("wave")->speed, 2);
  loop.Step(0.25);
  EXPECT_NEAR(X(root, "Arm"), 0.5f, 1e-4);
}

TEST_F(AnimationTemplateTest, AStateMachineComesWithItsControllerAndClips) {
  engine::SceneObject* root = Instantiate(Joined({R"({"name": "Hero", "children": [{"name": "Arm"}],
      "components": [{"type": "AnimationStateMachine", "properties": {"speed": 0.5, "clips": [)",
                                                  kMove, R"(], "controller": {"states": [
        {"name": "Wave", "clip": "wave", "loop": true}]}}}]})"}));
  auto* machine = root->GetComponent<engine::AnimationStateMachine>();
  ASSERT_NE(machine, nullptr);
  loop.Step(0.5);
  EXPECT_EQ(machine->CurrentStateInfo().name, "Wave");
  EXPECT_NEAR(X(root, "Arm"), 0.25f, 1e-4);
}

TEST_F(AnimationTemplateTest, InlineContentThatDoesNotReadIsAnErrorNamingTheObject) {
  engine::SceneObject* root = Instantiate(R"({"name": "Hero", "components": [
      {"type": "ClipAnimation", "properties": {"clips": [{"name": "bad", "wrapMode": "sideways"}]}},
      {"type": "AnimationStateMachine", "properties": {"controller": {"states": [], "defaultState": "Nowhere"}}}]})");
  EXPECT_NE(root->GetComponent<engine::ClipAnimation>(), nullptr) << "built without that clip";
  EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "ClipAnimation of Hero: clip 'bad'"));
  EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "'sideways'"));
  EXPECT_TRUE(log->Contains(engine::LogLevel::Error,
                            "AnimationStateMachine of Hero: the controller cannot be read"));
  loop.Step(0.1);
}

}  // namespace
