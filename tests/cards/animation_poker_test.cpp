// The modelled card: its face window over the sheet and its turn clip.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cards/animation_poker.h"
#include "engine/animation/animation_clip.h"
#include "engine/loop.h"
#include "engine/render/mesh/mesh_renderer.h"
#include "engine/scene_object.h"
#include "engine/world.h"

namespace {

using cards::AnimationPoker;
using engine::SceneObject;
using testing::HasSubstr;

// A card model as its file brings it: the face renderer at Group001/pai_front, sharing the
// material of the sheet, and a turn clip "Take 001" that turns Group001 half round in a second.
class AnimationPokerTest : public testing::Test {
 protected:
  AnimationPokerTest() {
    card = SceneObject::Create("PokerModel");
    auto* group = SceneObject::Create("Group001", &card->transform());
    face =
        SceneObject::Create("pai_front", &group->transform())->AddComponent<engine::MeshRenderer>();
    sheet = engine::MeshRenderer::DefaultMaterial()->Instance();
    face->set_shared_materials({sheet});
    auto clip = std::make_shared<engine::AnimationClip>();
    clip->name = "Take 001";
    clip->length = 1;
    engine::TransformCurve turn;
    turn.path = "Group001";
    turn.property = engine::TransformCurve::Property::EulerRotation;
    turn.keys = {{0, glm::vec4(0)}, {1, glm::vec4(0, 180, 0, 0)}};
    clip->curves.push_back(turn);
    animation = card->AddComponent<engine::ClipAnimation>();
    animation->play_automatically = false;
    animation->AddClip(clip);
    poker = card->AddComponent<AnimationPoker>();
  }
  ~AnimationPokerTest() override { world.Shutdown(); }

  glm::vec2 Offset() const { return poker->m_material->GetTexture("_MainTex")->offset; }
  float GroupTurn() const { return card->transform().Find("Group001")->local_euler_angles().y; }

  engine::World& world = engine::World::Get();
  engine::Loop loop{world};
  SceneObject* card;
  engine::MeshRenderer* face;
  std::shared_ptr<engine::Material> sheet;
  engine::ClipAnimation* animation;
  AnimationPoker* poker;
};

struct WindowCase {
  int value, clr;
  glm::vec2 offset;
  int cardData;
};

TEST_F(AnimationPokerTest, TheFaceWindowFollowsRankAndColour) {
  const WindowCase cases[] = {{3, 2, {0.154f, 0.4f}, 35}, {0x23, 0, {0.154f, 0.4f}, 35},
                              {14, 0, {0, 0}, 14},        {79, 0, {0.077f, 0}, 79},
                              {1, 0, {0, 0.8f}, 1},       {13, 3, {0.924f, 0.2f}, 61}};
  for (const WindowCase& c : cases) {
    poker->SetCardDataAni(c.value, c.clr);
    EXPECT_NEAR(Offset().x, c.offset.x, 1e-6) << c.value << ", " << c.clr;
    EXPECT_NEAR(Offset().y, c.offset.y, 1e-6) << c.value << ", " << c.clr;
    EXPECT_EQ(poker->cardData, c.cardData);
  }
  // The card's own instance: the shared sheet material keeps its window.
  EXPECT_NE(poker->m_material, sheet);
  EXPECT_EQ(sheet->GetTexture("_MainTex") ? sheet->GetTexture("_MainTex")->offset : glm::vec2(0),
            glm::vec2(0));
}

TEST_F(AnimationPokerTest, TheTurnPlaysOnlyOnceACardIsSetAndAtItsSpeed) {
  poker->TurnCardAni();
  poker->SetAnimationSpeed(2);
  for (int i = 0; i < 10; ++i) loop.Step(0.05);
  EXPECT_NEAR(GroupTurn(), 0, 1e-3);
  poker->SetCardDataAni(1, 0);
  poker->SetAnimationSpeed(2);
  poker->TurnCardAni();
  for (int i = 0; i < 5; ++i) loop.Step(0.05);  // 0.25 s at double speed: half the turn
  EXPECT_NEAR(GroupTurn(), 90, 1.0);
}

TEST_F(AnimationPokerTest, AModelWithoutItsFaceIsAnErrorToTheCaller) {
  auto* bare = SceneObject::Create("bare")->AddComponent<AnimationPoker>();
  try {
    bare->SetCardDataAni(1, 0);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_THAT(e.what(), HasSubstr("no Group001/pai_front with a renderer"));
  }
  bare->TurnCardAni();  // nothing to play, nothing happens
  bare->setVisible(false);
  EXPECT_FALSE(bare->scene_object()->active_self());
}

}  // namespace
