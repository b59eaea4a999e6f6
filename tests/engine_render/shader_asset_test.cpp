/*
 * Writes shader descriptions and GLSL sources into a temporary folder, loads them by name through
 * BuiltinResources and draws a quad with the result. The cases separate three outcomes: a good
 * shader draws its colours, a GLSL error still loads but draws magenta, and a faulty description
 * does not load at all. A last test decodes stored bytes directly, with no folder to read sources
 * from.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/bundle/builtin_resources.h"
#include "engine/bundle/material_asset.h"
#include "engine/bundle/shader_asset.h"
#include "engine/log.h"
#include "engine/render/material.h"
#include "engine/render/sprite_renderer.h"
#include "tests/engine_render/render_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using render_testing::NearColor;

// Passes nothing on to the fragment stage, so the fragment shaders paired with it colour the quad
// from uniforms or constants.
constexpr const char* kVertex = R"(#version 330 core
in vec3 a_position;
uniform mat4 u_view_projection;
uniform mat4 u_model;
void main() { gl_Position = u_view_projection * u_model * vec4(a_position, 1.0); }
)";

// Content shaders from a folder of built-in resources: a description beside its GLSL files.
class ShaderAssetTest : public render_testing::RenderTest {
 protected:
  // The temporary stream closes at the end of the statement, so the text is on disk before a later
  // Load reads it.
  void Write(const std::string& file, const std::string& text) {
    std::ofstream(dir_.path() / file) << text;
  }
  // Draws a 2-unit quad at the centre with a material of shader `shader`.
  glm::ivec4 DrawWith(const std::string& shader) {
    AddCamera("Camera");
    auto* sprite = engine::SceneObject::Create("Quad")->AddComponent<engine::SpriteRenderer>();
    // Four texels at 2 pixels per unit make 2 units, which is 20 screen pixels around the probed
    // point (100, 50).
    sprite->sprite = WholeSprite(SolidTexture({1, 1, 1, 1}), 2);
    const engine::MaterialAsset description("glowing", shader, {});
    // Kept in a member so that a test can change the material after the first picture.
    material_ = engine::Material::FromAsset(description, nullptr);
    sprite->set_shared_material(material_);
    return At(Render(), 100, 50);
  }

  // Has to stay above `resources_`, which is initialised from its path; members are initialised in
  // the order of declaration.
  testing_support::TempDir dir_;
  engine::BuiltinResources resources_{dir_.path()};
  std::shared_ptr<engine::Material> material_;
};

TEST_F(ShaderAssetTest, AContentShaderIsFoundByNameAndDrawsWithItsPropertyDefaults) {
  Write("Glow.shader.json", R"({"queue": 3000, "properties": {"_Tint": [0, 1, 0, 1]},
    "passes": [{"vertex": "glow.vert", "fragment": "glow.frag", "blend": "off"}]})");
  Write("glow.vert", kVertex);
  Write("glow.frag", R"(#version 330 core
uniform vec4 _Tint;
out vec4 frag_color;
void main() { frag_color = _Tint; }
)");
  auto shader = resources_.Load<engine::ShaderAsset>("Glow");
  ASSERT_NE(shader, nullptr);
  // No colour has been set on the material yet, so green can only come from the description's
  // `_Tint`.
  EXPECT_TRUE(NearColor(DrawWith("Glow"), {0, 255, 0, 255}));
  // The scene is still in place, so the next frame has to pick up the new value from the same
  // material.
  material_->SetColor("_Tint", {0, 0, 1, 1});
  EXPECT_TRUE(NearColor(At(Render(), 100, 50), {0, 0, 255, 255}));
}

TEST_F(ShaderAssetTest, ACompileErrorNamesTheAssetThePassAndTheLineAndDrawsMagenta) {
  Write("Bad.shader.json", R"({"passes": [{"vertex": "v.vert", "fragment": "f.frag"}]})");
  Write("v.vert", kVertex);
  Write("f.frag",
        "#version 330 core\nout vec4 frag_color;\n\nvoid main() { frag_color = nope; }\n");
  auto shader = resources_.Load<engine::ShaderAsset>("Bad");
  ASSERT_NE(shader, nullptr);
  // Capturing begins after the load, so the expected error has to be logged while the quad is set
  // up and drawn.
  engine::ScopedLogCapture log;
  EXPECT_TRUE(NearColor(DrawWith("Bad"), {255, 0, 255, 255}));
  EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "shader 'Bad' pass 1 fragment line 4"));
}

// `name` becomes the test's suffix, so it may hold only letters, digits and underscores. `error`
// is the text that follows the common prefix.
struct BrokenCase {
  const char* name;
  const char* description;
  const char* error;
};

class BrokenShaderTest : public ShaderAssetTest,
                         public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenShaderTest, DoesNotLoadAndTheErrorSaysWhy) {
  Write("Broken.shader.json", GetParam().description);
  // Written for every case, so the source that cannot be found in the first case is `gone.frag`
  // alone.
  Write("v.vert", kVertex);
  engine::ScopedLogCapture log;
  EXPECT_EQ(resources_.Load<engine::ShaderAsset>("Broken"), nullptr);
  EXPECT_TRUE(log->Contains(engine::LogLevel::Error,
                            std::string("shader 'Broken' cannot be loaded: ") + GetParam().error));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenShaderTest,
    ::testing::Values(
        BrokenCase{"MissingSource",
                   R"({"passes": [{"vertex": "v.vert", "fragment": "gone.frag"}]})",
                   "source 'gone.frag' cannot be read"},
        BrokenCase{"SourceOutsideItsFolder",
                   R"({"passes": [{"vertex": "../v.vert", "fragment": "v.vert"}]})",
                   "source '../v.vert' is not a file name beside the shader"},
        BrokenCase{"NoPass", R"({"passes": []})", "a shader needs at least one pass"},
        BrokenCase{"UnknownBlend",
                   R"({"passes": [{"vertex": "v.vert", "fragment": "v.vert", "blend": "mix"}]})",
                   "pass 1: blend 'mix' is not alpha, additive or off"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ShaderAssetDecodeTest, AStoredShaderWithoutItsSourcesNamesThePassAndTheSource) {
  const std::string stored = R"({"passes": [{"vertex": "a.vert", "fragment": "b.frag"}]})";
  EXPECT_THROW(
      {
        try {
          engine::ShaderAsset::Decode("s", std::vector<std::uint8_t>(stored.begin(), stored.end()));
        } catch (const std::runtime_error& e) {
          // EXPECT_THROW checks the type only, so the message is compared here and the exception
          // rethrown; without the rethrow the outer check would see no exception.
          EXPECT_STREQ(e.what(), "pass 1: the vertex source 'a.vert' is missing");
          throw;
        }
      },
      std::runtime_error);
}

}  // namespace
