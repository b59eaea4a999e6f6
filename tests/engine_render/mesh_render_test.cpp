#include <gtest/gtest.h>

#include "engine/animation/clip_animation.h"
#include "engine/bundle/model_asset.h"
#include "engine/loop.h"
#include "engine/render/mesh/mesh.h"
#include "engine/render/mesh/mesh_renderer.h"
#include "engine/render/mesh/model_instance.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/world.h"
#include "tests/engine_render/render_fixture.h"
#include "tests/support/gltf_builder.h"

namespace {

using render_testing::kBlack;
using render_testing::kWhite;
using render_testing::NearColor;

class MeshRenderTest : public render_testing::RenderTest {
 protected:
  // The skinned strip, twice its size: 0..4 by 0..2 units, 10 pixels a unit, so it covers
  // columns 100..140 and rows 30..50 of the picture.
  engine::SceneObject* AddStrip() { return AddModel(testing_models::SkinnedStrip()); }
  engine::SceneObject* AddModel(const testing_models::GltfBuilder& builder) {
    const std::string text = builder.Gltf();
    model_ = engine::ModelAsset::Decode(
        "strip", std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    engine::SceneObject* root = engine::InstantiateModel(model_);
    root->transform().set_local_scale(glm::vec3(2.0f));
    return root;
  }

  std::shared_ptr<engine::ModelAsset> model_;
};

TEST_F(MeshRenderTest, HierarchyBecomesSceneObjectsWithTheNodeNames) {
  engine::SceneObject* root = AddStrip();
  EXPECT_EQ(root->name(), "strip");
  engine::Transform* tip = root->transform().Find("Model/Root/Tip");
  ASSERT_TRUE(tip);
  EXPECT_EQ(tip->local_position(), glm::vec3(2, 0, 0));
  auto* skinned =
      root->transform().Find("Model")->scene_object()->GetComponent<engine::SkinnedMeshRenderer>();
  ASSERT_TRUE(skinned);
  ASSERT_EQ(skinned->bones.size(), 2u);
  EXPECT_EQ(skinned->bones[1].get(), tip);
  EXPECT_EQ(skinned->mesh->vertex_count(), 6u);
}

TEST_F(MeshRenderTest, SkinnedMeshLandsWhereItsBonesPutIt) {
  AddCamera("Camera");
  engine::SceneObject* root = AddStrip();
  engine::Pixels bind = Render();
  EXPECT_TRUE(NearColor(At(bind, 102, 45), kWhite));  // left column, bound to Root
  EXPECT_TRUE(NearColor(At(bind, 138, 45), kWhite));  // right end, bound to Tip
  EXPECT_TRUE(NearColor(At(bind, 138, 20), kBlack));  // above the strip
  EXPECT_TRUE(NearColor(At(bind, 150, 45), kBlack));  // past its end

  // The tip bone one model unit (twenty pixels) up: the right end follows it, the middle column
  // (weighted half and half) goes half as far, the left column stays.
  root->transform().Find("Model/Root/Tip")->set_local_position({2, 1, 0});
  engine::Pixels posed = Render();
  EXPECT_TRUE(NearColor(At(posed, 102, 45), kWhite));
  EXPECT_TRUE(NearColor(At(posed, 138, 20), kWhite));
  EXPECT_TRUE(NearColor(At(posed, 138, 45), kBlack));
  EXPECT_TRUE(NearColor(At(posed, 120, 25), kWhite));  // middle column's top, 10 pixels up
  EXPECT_TRUE(NearColor(At(posed, 120, 45), kBlack));  // its bottom came up as well

  // Turning the root bone turns the whole strip with it: a quarter turn about Z.
  root->transform().Find("Model/Root/Tip")->set_local_position({2, 0, 0});
  root->transform().Find("Model/Root")->set_local_euler_angles({0, 0, 90});
  engine::Pixels turned = Render();
  EXPECT_TRUE(NearColor(At(turned, 138, 45), kBlack));
  EXPECT_TRUE(NearColor(At(turned, 95, 20), kWhite));  // standing up left of the origin
}

TEST_F(MeshRenderTest, AModelsAnimationPlaysAsAClipAndMovesTheSkin) {
  // "Raise": the tip bone goes one model unit up over a second, in a straight line.
  testing_models::GltfBuilder strip = testing_models::SkinnedStrip();
  const int times = strip.Floats({0, 1}, "SCALAR");
  const int moves = strip.Floats({2, 0, 0, 2, 1, 0}, "VEC3");
  strip.doc["animations"] = {
      {{"name", "Raise"},
       {"samplers", {{{"input", times}, {"output", moves}, {"interpolation", "LINEAR"}}}},
       {"channels", {{{"sampler", 0}, {"target", {{"node", 2}, {"path", "translation"}}}}}}}};
  AddCamera("Camera");
  engine::SceneObject* root = AddModel(strip);
  auto* animation = root->GetComponent<engine::ClipAnimation>();
  ASSERT_NE(animation, nullptr);
  EXPECT_EQ(animation->default_clip, "Raise");
  EXPECT_EQ(animation->GetState("Raise")->length(), 1);

  engine::Loop loop(engine::World::Get());
  loop.Step(0.5);
  EXPECT_FALSE(animation->IsPlaying()) << "a model's clip waits to be played";
  engine::Pixels before = Render();
  EXPECT_TRUE(NearColor(At(before, 138, 45), kWhite));
  EXPECT_TRUE(NearColor(At(before, 138, 20), kBlack));

  ASSERT_TRUE(animation->Play());
  loop.Step(0.5);
  engine::Pixels halfway = Render();  // the right end half a unit (ten pixels) up
  EXPECT_TRUE(NearColor(At(halfway, 138, 33), kWhite));
  EXPECT_TRUE(NearColor(At(halfway, 138, 48), kBlack));
  loop.Step(0.5);
  engine::Pixels after = Render();
  EXPECT_TRUE(NearColor(At(after, 102, 45), kWhite)) << "the left column stays";
  EXPECT_TRUE(NearColor(At(after, 138, 20), kWhite));
  EXPECT_TRUE(NearColor(At(after, 138, 45), kBlack));
  EXPECT_FALSE(animation->IsPlaying());
  loop.Step(0.5);
  EXPECT_TRUE(NearColor(At(Render(), 138, 20), kWhite)) << "it holds its last pose";
  engine::World::Get().Shutdown();
}

TEST_F(MeshRenderTest, EmptyStandInDrawsNothingAndTheFrameGoesOn) {
  AddCamera("Camera");
  testing_models::GltfBuilder strip = testing_models::SkinnedStrip();
  strip.doc["meshes"][0]["primitives"][0]["indices"] = strip.Shorts({0, 1, 9}, "SCALAR", true);
  const std::string text = strip.Gltf();
  auto model = engine::ModelAsset::Decode(
      "broken", std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  engine::InstantiateModel(model)->transform().set_local_scale(glm::vec3(2.0f));
  engine::Pixels pixels = Render();
  EXPECT_TRUE(NearColor(At(pixels, 120, 45), kBlack));
}

}  // namespace
