#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/animation/model_clips.h"
#include "engine/bundle/model_asset.h"
#include "engine/log.h"
#include "engine/render/mesh/mesh.h"
#include "tests/support/gltf_builder.h"

namespace {

using engine::ModelAsset;
using testing_models::GltfBuilder;

// Keeps error lines only and joins them with newlines, so lower levels cannot fail a test that
// expects no errors.
class CapturedLog : public engine::LogSink {
 public:
  void Write(engine::LogLevel level, std::string_view line) override {
    if (level == engine::LogLevel::Error) errors += std::string(line) + "\n";
  }
  std::string errors;
};

class ModelAssetTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::Log::AddSink(log_); }
  // Removes the same shared sink that SetUp added, so lines logged after this test no longer reach
  // it.
  void TearDown() override { engine::Log::RemoveSink(log_); }

  // Views the characters as bytes without copying them, so `text` has to outlive the call. A
  // temporary such as `strip.Gltf()` does, because it lives until the end of the full expression.
  static std::shared_ptr<ModelAsset> Decode(const std::string& text) {
    return ModelAsset::Decode(
        "hero", std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  }

  std::shared_ptr<CapturedLog> log_ = std::make_shared<CapturedLog>();
};

TEST_F(ModelAssetTest, SkinnedStripKeepsHierarchySkinAndVertices) {
  // Both containers have to yield the same model, so a single set of expectations serves the two
  // passes.
  for (bool binary : {false, true}) {
    SCOPED_TRACE(binary ? "glb" : "gltf");
    GltfBuilder strip = testing_models::SkinnedStrip();
    std::vector<std::uint8_t> glb = strip.Glb();
    auto model = binary ? ModelAsset::Decode("hero", glb) : Decode(strip.Gltf());
    ASSERT_EQ(model->nodes.size(), 3u);
    EXPECT_EQ(model->nodes[0].name, "Model");
    EXPECT_EQ(model->nodes[2].name, "Tip");
    EXPECT_EQ(model->nodes[2].translation, glm::vec3(2, 0, 0));
    EXPECT_EQ(model->roots, std::vector<int>{0});
    ASSERT_EQ(model->meshes.size(), 1u);
    const engine::Mesh& mesh = *model->meshes[0].mesh;
    EXPECT_EQ(mesh.vertex_count(), 6u);
    EXPECT_EQ(mesh.indices.size(), 12u);
    EXPECT_TRUE(mesh.skinned());
    // This is a position in the skin's joint list, not a node index: joint 1 is entry 1 of {1, 2}
    // below, which is node 2.
    EXPECT_EQ(mesh.max_joint(), 1);
    EXPECT_EQ(mesh.weights[1], glm::vec4(0.5f, 0.5f, 0, 0));
    ASSERT_EQ(model->skins.size(), 1u);
    EXPECT_EQ(model->skins[0].joints, (std::vector<int>{1, 2}));
    EXPECT_EQ(model->skins[0].inverse_bind_matrices[1],
              glm::translate(glm::mat4(1.0f), glm::vec3(-2, 0, 0)));
    EXPECT_TRUE(log_->errors.empty()) << log_->errors;
  }
}

TEST_F(ModelAssetTest, AnimationsAreKeptAsKeyframes) {
  GltfBuilder strip = testing_models::SkinnedStrip();
  const int times = strip.Floats({0, 0.5f, 1}, "SCALAR");
  // Three x, y, z, w quaternions about Z: no turn, about 45 degrees (sin 22.5° = 0.383) and about
  // 90 degrees.
  const int angles = strip.Floats({0, 0, 0, 1, 0, 0, 0.383f, 0.924f, 0, 0, 0.707f, 0.707f}, "VEC4");
  nlohmann::json sampler = {{"input", times}, {"output", angles}};
  nlohmann::json channel = {{"sampler", 0}, {"target", {{"node", 2}, {"path", "rotation"}}}};
  // The arrays are spelled out because nlohmann::json can read a bare brace list as an object or
  // as a copy of its single element.
  strip.doc["animations"] =
      nlohmann::json::array({{{"name", "Wave"},
                              {"samplers", nlohmann::json::array({sampler})},
                              {"channels", nlohmann::json::array({channel})}}});
  auto model = Decode(strip.Gltf());
  ASSERT_EQ(model->animations.size(), 1u);
  const auto& wave = model->animations[0];
  EXPECT_EQ(wave.name, "Wave");
  // The duration is the last key time: the keys are at 0, 0.5 and 1.
  EXPECT_FLOAT_EQ(wave.duration, 1.0f);
  ASSERT_EQ(wave.channels.size(), 1u);
  EXPECT_EQ(wave.channels[0].node, 2);
  EXPECT_EQ(wave.channels[0].property, engine::ModelAnimationChannel::Property::Rotation);
  EXPECT_EQ(wave.channels[0].values[2], glm::vec4(0, 0, 0.707f, 0.707f));
}

TEST_F(ModelAssetTest, AnimationsBecomeClipsWithPathsFromTheModelsObject) {
  GltfBuilder strip = testing_models::SkinnedStrip();
  const int times = strip.Floats({0, 1}, "SCALAR");
  const int steps = strip.Floats({2, 0, 0, 2, 1, 0}, "VEC3");
  // Cubic spline: in-tangent, value, out-tangent per key.
  const int cubic = strip.Floats({0, 0, 0, 1, 1, 1, 0, 3, 0, 0, 0, 0, 2, 2, 2, 0, 0, 0}, "VEC3");
  strip.doc["animations"] = {
      {{"samplers",
        {{{"input", times}, {"output", steps}, {"interpolation", "STEP"}},
         {{"input", times}, {"output", cubic}, {"interpolation", "CUBICSPLINE"}}}},
       {"channels",
        {{{"sampler", 0}, {"target", {{"node", 2}, {"path", "translation"}}}},
         {{"sampler", 1}, {"target", {{"node", 1}, {"path", "scale"}}}}}}}};
  const auto clips = engine::ClipsFromModel(*Decode(strip.Gltf()));
  ASSERT_EQ(clips.size(), 1u);
  const engine::AnimationClip& clip = *clips[0];
  EXPECT_EQ(clip.name, "Animation 1");
  EXPECT_EQ(clip.length, 1);
  ASSERT_EQ(clip.curves.size(), 2u);
  EXPECT_EQ(clip.curves[0].path, "Model/Root/Tip");
  EXPECT_EQ(clip.curves[0].Evaluate(0.99f), glm::vec4(2, 0, 0, 0)) << "a step holds";
  EXPECT_EQ(clip.curves[0].Evaluate(1), glm::vec4(2, 1, 0, 0));
  EXPECT_EQ(clip.curves[1].path, "Model/Root");
  EXPECT_EQ(clip.curves[1].property, engine::TransformCurve::Property::Scale);
  // Hermite halfway: (v0 + v1) / 2 + (out0 - in1) / 8 = 1.5 + 3 / 8 in y.
  EXPECT_NEAR(clip.curves[1].Evaluate(0.5f).y, 1.875f, 1e-5);
  EXPECT_NEAR(clip.curves[1].Evaluate(0.5f).x, 1.5f, 1e-5);
}

// Faults that spoil one mesh: it loads empty, the error names the asset and the mesh.
TEST_F(ModelAssetTest, ABrokenMeshLoadsEmptyAndIsNamed) {
  struct Case {
    const char* what;
    std::function<void(GltfBuilder&)> spoil;
    const char* reason;
  };
  const Case cases[] = {
      {"index out of range",
       [](GltfBuilder& b) {
         // With 6 vertices the valid indices are 0 to 5, so 9 is the only bad one of the three.
         b.doc["meshes"][0]["primitives"][0]["indices"] = b.Shorts({0, 1, 9}, "SCALAR", true);
       },
       "index 9 is out of range (6 vertices)"},
      {"joint beyond the skin",
       [](GltfBuilder& b) {
         // The vertices still use joint 1 while the skin now has joint 0 only. The matrices go
         // too, since two of them would no longer match one joint and could raise a different
         // error.
         b.doc["skins"][0]["joints"] = {1};
         b.doc["skins"][0].erase("inverseBindMatrices");
       },
       "joint 1 is beyond skin 0's 1 joints"},
      {"accessor past its buffer", [](GltfBuilder& b) { b.doc["accessors"][0]["count"] = 600; },
       "POSITION: accessor 0 runs past its buffer"},
      {"accessor that does not exist",
       [](GltfBuilder& b) { b.doc["meshes"][0]["primitives"][0]["attributes"]["NORMAL"] = 40; },
       "NORMAL: accessor 40 is out of range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The sink lives for the whole test, so it is emptied to stop one case from matching an error
    // of the case before.
    log_->errors.clear();
    GltfBuilder strip = testing_models::SkinnedStrip();
    c.spoil(strip);
    auto model = Decode(strip.Gltf());
    ASSERT_TRUE(model);
    ASSERT_EQ(model->meshes.size(), 1u);
    EXPECT_TRUE(model->meshes[0].mesh->empty());
    EXPECT_EQ(model->nodes.size(), 3u);  // the rest of the model is there
    EXPECT_NE(log_->errors.find("model hero: mesh 'Strip' is drawn empty: "), std::string::npos)
        << log_->errors;
    EXPECT_NE(log_->errors.find(c.reason), std::string::npos) << log_->errors;
  }
}

// Faults that leave nothing to build: the model does not decode, and the reason says why.
TEST_F(ModelAssetTest, AModelThatCannotBeBuiltDoesNotDecode) {
  struct Case {
    const char* what;
    std::function<std::string()> text;
    const char* reason;
  };
  const Case cases[] = {
      {"missing buffer",
       [] {
         GltfBuilder strip = testing_models::SkinnedStrip();
         // Decode receives only a name and bytes, so a buffer kept in a separate file cannot be
         // resolved, and the message has to name that file.
         strip.doc["buffers"] = {{{"byteLength", 400}, {"uri", "strip.bin"}}};
         return strip.Gltf();
       },
       "strip.bin"},
      {"a child out of range",
       [] {
         GltfBuilder strip = testing_models::SkinnedStrip();
         strip.doc["nodes"][2]["children"] = {7};
         return strip.Gltf();
       },
       "node 2 has child 7, which is out of range"},
      {"a cycle",
       [] {
         GltfBuilder strip = testing_models::SkinnedStrip();
         // Node 0 is the strip's only root, so node 2 descends from it and this link closes a
         // loop.
         strip.doc["nodes"][2]["children"] = {0};
         return strip.Gltf();
       },
       "its own ancestor"},
      {"not JSON", [] { return std::string("{\"asset\": "); }, "not a readable glTF model"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The exception is caught by hand because its message is checked as well as its type. Reaching
    // ADD_FAILURE means that nothing was thrown.
    try {
      Decode(c.text());
      ADD_FAILURE() << "decoded";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
  }
}

}  // namespace
