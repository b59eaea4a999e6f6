#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "avatar/combine_renderers.h"
#include "core/script_host.h"
#include "engine/bundle/texture_asset.h"
#include "engine/log.h"
#include "engine/loop.h"
#include "engine/render/material.h"
#include "engine/render/mesh/mesh.h"
#include "engine/render/render_texture.h"
#include "engine/world.h"
#include "tests/avatar/body_fixture.h"
#include "tests/engine_render/render_fixture.h"

namespace {

using avatar::CombineMeshRenderer;
using avatar::CombineSkinnedMeshRenderer;
using avatar_test::MakeBody;
using avatar_test::PartSpec;
using avatar_test::SkinnedParts;
using avatar_test::StandardParts;
using engine::SceneObject;
using engine::SkinnedMeshRenderer;

// The share of pixels whose colour differs by more than `tolerance` in some channel.
double DifferentShare(const engine::Pixels& a, const engine::Pixels& b, int tolerance) {
  int different = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      for (int c = 0; c < 4; ++c)
        if (std::abs(a.at(x, y)[c] - b.at(x, y)[c]) > tolerance) {
          ++different;
          break;
        }
  return static_cast<double>(different) / (a.width * a.height);
}

int LitPixels(const engine::Pixels& pixels) {
  int lit = 0;
  for (int y = 0; y < pixels.height; ++y)
    for (int x = 0; x < pixels.width; ++x)
      if (pixels.at(x, y)[0] + pixels.at(x, y)[1] + pixels.at(x, y)[2] > 0) ++lit;
  return lit;
}

class CombineTest : public render_testing::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    AddCamera("Camera", 2.0f);
  }
  // Merges the body's parts; the merged renderer.
  SkinnedMeshRenderer* Merge(SceneObject& body) {
    auto* combiner = body.AddComponent<CombineSkinnedMeshRenderer>();
    combiner->Combine();
    return combiner->combineMesh
               ? combiner->combineMesh->scene_object()->GetComponent<SkinnedMeshRenderer>()
               : nullptr;
  }
  engine::SceneObject* Bone(SceneObject& body, const char* path) {
    return body.transform().Find(path)->scene_object();
  }
  void Frame() { loop_.Step(1.0 / 30); }

  engine::ScopedLogCapture log_;
  engine::Loop loop_{engine::World::Get()};
};

// How the skeleton is posed before the picture is taken.
struct Pose {
  const char* name;
  void (*apply)(engine::Transform& body);
};

void Rest(engine::Transform&) {}
void BendSpine(engine::Transform& body) {
  body.Find("Bip001/Spine")
      ->set_local_rotation(glm::angleAxis(glm::radians(25.0f), glm::vec3(0, 0, 1)));
}
void LiftNeckAndTurnBody(engine::Transform& body) {
  body.Find("Bip001/Spine/Neck")->set_local_position({0.3f, 1.2f, 0});
  body.Find("Bip001/Legs")->set_local_scale({1.3f, 1, 1});
  body.set_local_rotation(glm::angleAxis(glm::radians(-15.0f), glm::vec3(0, 0, 1)));
}

class MergedPictureTest : public CombineTest, public testing::WithParamInterface<Pose> {};

// The merge happens in the rest pose; the pose is applied afterwards, so the merged mesh only
// matches when its bone indices, bone list and bind poses are right.
TEST_P(MergedPictureTest, TheMergedBodyDrawsTheSamePictureInOneDrawCall) {
  SceneObject* body = MakeBody(StandardParts());
  GetParam().apply(body->transform());
  const engine::Pixels parts = Render();
  EXPECT_EQ(renderer_->draw_calls(), 4);
  ASSERT_GT(LitPixels(parts), 1500) << "the body fills a good part of the picture";

  auto* unposed = MakeBody(StandardParts());
  body->SetActive(false);
  SkinnedMeshRenderer* merged = Merge(*unposed);
  ASSERT_NE(merged, nullptr);
  GetParam().apply(unposed->transform());
  const engine::Pixels combined = Render();
  EXPECT_EQ(renderer_->draw_calls(), 1);
  // Within 1 % of the pixels, all on the parts' edges, by more than 24 in a channel: the
  // merged vertices are moved on the CPU, the parts' on the GPU.
  EXPECT_LE(DifferentShare(parts, combined, 24), 0.01);
}

INSTANTIATE_TEST_SUITE_P(Poses, MergedPictureTest,
                         testing::Values(Pose{"Rest", Rest}, Pose{"BentSpine", BendSpine},
                                         Pose{"LiftedNeck", LiftNeckAndTurnBody}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CombineTest, MergedUvsLieInTheirPartsRectanglesAndTheAtlasShowsEachPartsTexture) {
  const std::vector<PartSpec> specs = {
      {"Coat", {0, 0.5f, 0}, 1, 1, "Bip001", "Spine", 512, {1, 0, 0, 1}, {0, 1, 0, 1}},
      {"Pants", {0, -0.5f, 0}, 1, 1, "Bip001", "Legs", 256, {0, 0, 1, 1}, {1, 1, 0, 1}},
      {"Hat", {0, 1.5f, 0}, 1, 1, "Neck", "Neck", 256, {1, 0, 1, 1}, {0, 1, 1, 1}}};
  SceneObject* body = MakeBody(specs);
  std::vector<engine::Ref<SceneObject>> part_objects;
  for (auto* part : SkinnedParts(*body)) part_objects.emplace_back(part->scene_object());
  SkinnedMeshRenderer* merged = Merge(*body);
  ASSERT_NE(merged, nullptr);
  const engine::Mesh& mesh = *merged->mesh;
  const auto* slot = merged->shared_materials().front()->GetTexture("_MainTex");
  ASSERT_NE(slot, nullptr);
  const engine::TextureAsset& atlas = *slot->texture;
  EXPECT_EQ(atlas.width(), 1024);
  EXPECT_EQ(atlas.height(), 1024);
  ASSERT_EQ(mesh.vertex_count(), 75u);
  ASSERT_EQ(mesh.submeshes.size(), 1u);
  for (std::size_t part = 0; part < specs.size(); ++part) {
    SCOPED_TRACE(specs[part].name);
    // The part's 25 vertices span its rectangle: corners (0, 0) and (1, 1) of its texture.
    glm::vec2 low(2.0f), high(-1.0f);
    for (std::size_t v = part * 25; v < part * 25 + 25; ++v) {
      low = glm::min(low, mesh.uv0[v]);
      high = glm::max(high, mesh.uv0[v]);
    }
    const float size = specs[part].texture_size / 1024.0f;
    EXPECT_NEAR(high.x - low.x, size, 1e-5);
    EXPECT_NEAR(high.y - low.y, size, 1e-5);
    EXPECT_GE(low.x, 0.0f);
    EXPECT_LE(high.y, 1.0f);
    // No other part's vertex falls inside this rectangle.
    for (std::size_t v = 0; v < mesh.vertex_count(); ++v) {
      if (v / 25 == part) continue;
      const glm::vec2 uv = mesh.uv0[v];
      EXPECT_FALSE(uv.x > low.x && uv.x < high.x && uv.y > low.y && uv.y < high.y) << v;
    }
    // Below the diagonal is the first colour, above it the second.
    const auto texel = [&](float u, float v) {
      return atlas.GetPixel(static_cast<int>((low.x + u * size) * 1024),
                            static_cast<int>((low.y + v * size) * 1024));
    };
    EXPECT_EQ(texel(0.75f, 0.25f), specs[part].color_a);
    EXPECT_EQ(texel(0.25f, 0.75f), specs[part].color_b);
  }
  // The parts are out of the picture at once and destroyed at the end of the frame.
  for (const auto& object : part_objects) EXPECT_FALSE(object->active_self());
  Frame();
  for (const auto& object : part_objects) EXPECT_FALSE(object);
  EXPECT_EQ(SkinnedParts(*body).size(), 1u);
}

TEST_F(CombineTest, EachMergedVertexFollowsTheBonesOfItsOwnPart) {
  SceneObject* body = MakeBody(StandardParts());
  std::vector<std::vector<std::string>> part_bones;
  std::vector<std::vector<glm::u16vec4>> part_joints;
  for (auto* part : SkinnedParts(*body)) {
    part_bones.emplace_back();
    for (const auto& bone : part->bones) part_bones.back().push_back(bone->scene_object()->name());
    part_joints.push_back(part->mesh->joints);
  }
  SkinnedMeshRenderer* merged = Merge(*body);
  ASSERT_NE(merged, nullptr);
  EXPECT_EQ(merged->bones.size(), 16u);
  EXPECT_EQ(merged->bind_poses.size(), 16u);
  std::size_t v = 0;
  for (std::size_t part = 0; part < part_joints.size(); ++part)
    for (const glm::u16vec4& joints : part_joints[part]) {
      for (int k = 0; k < 2; ++k)
        EXPECT_EQ(merged->bones.at(merged->mesh->joints[v][k])->scene_object()->name(),
                  part_bones[part][joints[k]])
            << "part " << part << " vertex " << v;
      ++v;
    }
  // Moving the neck moves the head (a colour appears where the moved head is) and nothing else.
  const engine::Pixels before = Render();
  Bone(*body, "Bip001/Spine/Neck")->transform().set_local_position({1.2f, 0.9f, 0});
  const engine::Pixels after = Render();
  // 25 pixels a unit: the head (0.8 units wide at y 1.2 to 2.0) moves 30 pixels right.
  EXPECT_TRUE(render_testing::NearColor(At(before, 105, 15), {255, 204, 153, 255}, 3));
  EXPECT_TRUE(render_testing::NearColor(At(after, 135, 15), At(before, 105, 15), 3));
  EXPECT_TRUE(render_testing::NearColor(At(after, 105, 15), {0, 0, 0, 255}, 0));
  EXPECT_EQ(At(before, 100, 40), At(after, 100, 40)) << "the coat stays";
}

TEST_F(CombineTest, ASecondMergeCollectsTheFirstMergedMeshAndTheNewPartsIntoOneMore) {
  std::vector<PartSpec> specs = StandardParts();
  SceneObject* body = MakeBody(specs);
  Bone(*body, "Shoes")->SetActive(false);
  ASSERT_NE(Merge(*body), nullptr);
  Frame();
  Bone(*body, "Shoes")->SetActive(true);
  const engine::Pixels once = Render();
  EXPECT_EQ(renderer_->draw_calls(), 2);
  SkinnedMeshRenderer* merged = Merge(*body);
  ASSERT_NE(merged, nullptr);
  EXPECT_EQ(merged->bones.size(), 16u);
  EXPECT_LE(DifferentShare(once, Render(), 24), 0.01);
  EXPECT_EQ(renderer_->draw_calls(), 1);
  Frame();
  EXPECT_EQ(body->GetComponents<CombineSkinnedMeshRenderer>().size(), 2u);
  EXPECT_EQ(SkinnedParts(*body).size(), 1u);
}

// A merge that cannot take a part's texture leaves the parts drawing as they were.
struct BadPart {
  const char* name;
  void (*spoil)(SkinnedMeshRenderer& coat);
  const char* logged;
};

class BadPartTest : public CombineTest, public testing::WithParamInterface<BadPart> {};

TEST_P(BadPartTest, TheMergeStopsWithAnErrorAndTheBodyStillDraws) {
  SceneObject* body = MakeBody(StandardParts());
  GetParam().spoil(*Bone(*body, "Coat")->GetComponent<SkinnedMeshRenderer>());
  const engine::Pixels before = Render();
  auto* combiner = body->AddComponent<CombineSkinnedMeshRenderer>();
  combiner->Combine();
  EXPECT_FALSE(combiner->combineMesh);
  EXPECT_TRUE(log_->Contains(GetParam().logged)) << GetParam().logged;
  EXPECT_TRUE(log_->Contains("Coat"));
  EXPECT_EQ(SkinnedParts(*body).size(), 4u);
  EXPECT_EQ(DifferentShare(before, Render(), 0), 0.0);
  EXPECT_EQ(renderer_->draw_calls(), 4);
  Frame();
  EXPECT_EQ(body->transform().Find("combineMesh"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadPartTest,
    testing::Values(BadPart{"NoMainTex",
                            [](SkinnedMeshRenderer& coat) {
                              // A shader of its own, without the built-ins' default "_MainTex".
                              const auto skinned = SkinnedMeshRenderer::SkinnedUnlitShader();
                              auto material = std::make_shared<engine::Material>(
                                  std::make_shared<engine::Shader>("Test/Plain", skinned->passes()),
                                  "plain");
                              coat.set_shared_materials({material});
                            },
                            "has no texture \"_MainTex\""},
                    BadPart{"UnreadableTexture",
                            [](SkinnedMeshRenderer& coat) {
                              coat.shared_materials().front()->SetTexture(
                                  "_MainTex",
                                  std::make_shared<engine::RenderTexture>("view", 16, 16));
                            },
                            "cannot be read"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CombineTest, ABodyWithoutBip001MergesWithAWarningAndNoRootBone) {
  SceneObject* body = MakeBody(StandardParts(), nullptr, false);
  const engine::Pixels before = Render();
  auto* combiner = body->AddComponent<CombineSkinnedMeshRenderer>();
  combiner->Combine();
  EXPECT_FALSE(combiner->rootBone);
  EXPECT_TRUE(log_->Contains("Bip001"));
  EXPECT_LE(DifferentShare(before, Render(), 24), 0.01);
  EXPECT_EQ(renderer_->draw_calls(), 1);
}

TEST_F(CombineTest, PartsTooLargeForTheAtlasAreScaledDownAndStillDrawTheirTextures) {
  std::vector<PartSpec> specs = StandardParts();
  for (PartSpec& spec : specs) spec.texture_size = 1024;
  SceneObject* body = MakeBody(specs);
  const engine::Pixels before = Render();
  SkinnedMeshRenderer* merged = Merge(*body);
  ASSERT_NE(merged, nullptr);
  EXPECT_TRUE(log_->Contains("scaled"));
  for (const glm::vec2& uv : merged->mesh->uv0) {
    EXPECT_GE(glm::min(uv.x, uv.y), 0.0f);
    EXPECT_LE(glm::max(uv.x, uv.y), 1.0f);
  }
  // Scaled textures blur the diagonal a little more.
  EXPECT_LE(DifferentShare(before, Render(), 40), 0.02);
  EXPECT_EQ(renderer_->draw_calls(), 1);
}

TEST_F(CombineTest, AnAwakeCombinerMergesWhenItIsCreated) {
  SceneObject* body = MakeBody(StandardParts());
  body->SetActive(false);
  auto* combiner = body->AddComponent<CombineSkinnedMeshRenderer>();
  combiner->isAwake = true;
  EXPECT_FALSE(combiner->combineMesh);
  body->SetActive(true);
  EXPECT_TRUE(combiner->combineMesh);
  EXPECT_EQ(combiner->rootBone.get(), body->transform().Find("Bip001"));
}

// Static parts: quads with their own textures under a group that is itself moved.
TEST_F(CombineTest, StaticMeshesMergeOntoTheCombinersObjectAndTheirObjectsAreDeactivated) {
  auto* group = SceneObject::Create("Group");
  group->transform().set_local_position({0.5f, -0.3f, 0});
  group->transform().set_local_scale({1.5f, 1.5f, 1.5f});
  std::vector<engine::Ref<SceneObject>> parts;
  std::shared_ptr<engine::Mesh> shared_quad;
  for (int i = 0; i < 3; ++i) {
    auto* part = SceneObject::Create("Part" + std::to_string(i), &group->transform());
    part->transform().set_local_position({-1.0f + i, 0.2f * i, 0});
    auto* renderer = part->AddComponent<engine::MeshRenderer>();
    if (!shared_quad) {
      shared_quad = std::make_shared<engine::Mesh>("quad");
      shared_quad->positions = {
          {-0.4f, -0.4f, 0}, {0.4f, -0.4f, 0}, {-0.4f, 0.4f, 0}, {0.4f, 0.4f, 0}};
      shared_quad->uv0 = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
      shared_quad->indices = {0, 2, 1, 1, 2, 3};
    }
    renderer->mesh = shared_quad;
    auto material = std::make_shared<engine::Material>(engine::Shader::Find("Unlit/Texture"), "m");
    material->SetTexture("_MainTex", avatar_test::DiagonalTexture(32 << i, {0.3f * i, 1, 0, 1},
                                                                  {1, 0, 0.3f * i, 1}));
    renderer->set_shared_materials({material});
    parts.emplace_back(part);
  }
  const engine::Pixels before = Render();
  EXPECT_EQ(renderer_->draw_calls(), 3);
  int called = 0;
  struct Counter : core::ScriptFunction {
    int* count;
    explicit Counter(int* c) : count(c) {}
    void Call(const core::ScriptValues& args) override {
      EXPECT_TRUE(args.empty());
      ++*count;
    }
  };
  group->AddComponent<CombineMeshRenderer>()->Init(std::make_shared<Counter>(&called));
  EXPECT_EQ(called, 1);
  EXPECT_LE(DifferentShare(before, Render(), 24), 0.01);
  EXPECT_EQ(renderer_->draw_calls(), 1);
  for (const auto& part : parts) {
    ASSERT_TRUE(part);
    EXPECT_FALSE(part->active_self());
  }
  // The template's mesh is left as it was: each part remapped a copy of its own.
  EXPECT_EQ(shared_quad->uv0[3], glm::vec2(1, 1));
}

}  // namespace
