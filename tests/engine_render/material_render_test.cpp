#include <gtest/gtest.h>

#include "engine/bundle/material_asset.h"
#include "engine/log.h"
#include "engine/render/image_effect.h"
#include "engine/render/material.h"
#include "engine/render/render_texture.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_layout.h"
#include "tests/engine_render/render_fixture.h"

namespace {

using engine::Material;
using engine::SceneObject;
using engine::SpriteRenderer;
using render_testing::NearColor;

// What the failure tests expect in place of content that cannot be drawn.
constexpr glm::ivec4 kMagenta{255, 0, 255, 255};

// Materials, textures and image effects, on the sprite of a 2 x 2 unit quad at the centre of
// the 200 x 100 screen (20 x 20 pixels around (100, 50)).
class MaterialRenderTest : public render_testing::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    AddCamera("Camera");
  }
  SpriteRenderer* AddSprite(std::shared_ptr<engine::TextureAsset> texture) {
    auto* renderer = SceneObject::Create("Sprite")->AddComponent<SpriteRenderer>();
    renderer->sprite = WholeSprite(std::move(texture), texture->width() / 2.0f);
    return renderer;
  }
  // Renders a new frame on each call, so it shows changes made since the last one.
  glm::ivec4 Centre() { return At(Render(), 100, 50); }
};

// A sheet of 4 x 2 cells, each of its own colour: row 0 is the top row.
std::shared_ptr<engine::TextureAsset> Sheet() {
  auto sheet =
      std::make_shared<engine::TextureAsset>("sheet", 8, 4, engine::TextureFormat::RGBA32, false);
  // Point sampling keeps neighbouring cells from blending, so a sample gives the exact colour of
  // its cell.
  sheet->filter = engine::FilterMode::Point;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) {
      // A cell is 2 x 2 pixels and y counts from the bottom: y = 3 gives row 0 and y = 0 gives row
      // 1. Red grows with the column and green with the row, so column 2 of the top row is (0.667,
      // 0, 0.5), or (170, 0, 128) in bytes.
      const int column = x / 2, row_from_top = (3 - y) / 2;
      sheet->SetPixel(x, y, {column / 3.0f, row_from_top, 0.5f, 1});
    }
  sheet->Apply();
  return sheet;
}

TEST_F(MaterialRenderTest, ATextureOffsetShowsTheExpectedCellOfASheet) {
  auto* sprite = AddSprite(Sheet());
  // One cell per quad; offsets count from the bottom-left: (0.5, 0.5) is column 2 of the top row.
  const auto& material = sprite->material();
  // The scale shrinks the quad's texture coordinates to one cell and the offset moves them to it.
  // The centre of the quad, (0.5, 0.5), becomes (0.625, 0.75), which is the middle of the wanted
  // cell.
  material->SetTextureScale(Material::kMainTexture, {0.25f, 0.5f});
  material->SetTextureOffset(Material::kMainTexture, {0.5f, 0.5f});
  EXPECT_TRUE(NearColor(Centre(), {170, 0, 128, 255}));
  material->SetTextureOffset(Material::kMainTexture, {0.75f, 0});  // column 3, bottom row
  EXPECT_TRUE(NearColor(Centre(), {255, 255, 128, 255}));
}

struct TintCase {
  const char* name;
  bool on_material;
};

class GreyTintTest : public MaterialRenderTest, public ::testing::WithParamInterface<TintCase> {};

// Both ways of tinting multiply the texture colour, so they must agree: 200, 100 and 50 become
// 100, 50 and 25, while the alpha of 1 stays.
TEST_P(GreyTintTest, HalvesEveryColourChannel) {
  auto* sprite = AddSprite(SolidTexture({200 / 255.0f, 100 / 255.0f, 50 / 255.0f, 1}));
  const glm::vec4 grey{0.5f, 0.5f, 0.5f, 1};
  if (GetParam().on_material)
    sprite->material()->SetColor(Material::kColor, grey);
  else
    sprite->color = grey;
  EXPECT_TRUE(NearColor(Centre(), {100, 50, 25, 255}));
}

INSTANTIATE_TEST_SUITE_P(Cases, GreyTintTest,
                         ::testing::Values(TintCase{"RendererColour", false},
                                           TintCase{"MaterialColour", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MaterialRenderTest, ASharedMaterialChangesEveryUserAndAnOwnInstanceOnlyItsRenderer) {
  // An instance of the default material is used, so that the colour set below does not land on the
  // default itself.
  auto shared = Material::DefaultSprite()->Instance();
  auto* left = AddSprite(SolidTexture({1, 1, 1, 1}));
  auto* right = AddSprite(SolidTexture({1, 1, 1, 1}));
  left->transform().set_position({-5, 0, 0});
  right->transform().set_position({5, 0, 0});
  left->set_shared_material(shared);
  right->set_shared_material(shared);
  // Set after both renderers got the material, so it proves that they hold the same object and not
  // copies. At 10 pixels a unit, the sprites at -5 and 5 are centred on columns 50 and 150.
  shared->SetColor(Material::kColor, {1, 0, 0, 1});
  auto pixels = Render();
  EXPECT_TRUE(NearColor(At(pixels, 50, 50), {255, 0, 0, 255}));
  EXPECT_TRUE(NearColor(At(pixels, 150, 50), {255, 0, 0, 255}));
  // Asking for material() gives the renderer an instance of its own, which from then on is also
  // what shared_material() returns. The left sprite keeps the shared one and stays red.
  right->material()->SetColor(Material::kColor, {0, 0, 1, 1});
  pixels = Render();
  EXPECT_TRUE(NearColor(At(pixels, 50, 50), {255, 0, 0, 255}));
  EXPECT_TRUE(NearColor(At(pixels, 150, 50), {0, 0, 255, 255}));
  EXPECT_EQ(right->shared_material(), right->material());
  EXPECT_NE(right->material(), shared);
}

TEST_F(MaterialRenderTest, ALaterRenderQueueDrawsOverAHigherSortingOrder) {
  auto* red = AddSprite(SolidTexture({1, 0, 0, 1}));
  auto* blue = AddSprite(SolidTexture({0, 0, 1, 1}));
  blue->sorting_order = 5;
  // The queue is compared before the sorting order, so red ends on top although blue has order 5.
  // Setting it through material() leaves blue's queue alone.
  red->material()->render_queue = engine::kTransparentQueue + 100;
  EXPECT_TRUE(NearColor(Centre(), {255, 0, 0, 255}));
}

TEST_F(MaterialRenderTest, PixelsWrittenAndAppliedAreDrawn) {
  auto texture = SolidTexture({0, 1, 0, 1});
  AddSprite(texture);
  EXPECT_TRUE(NearColor(Centre(), {0, 255, 0, 255}));
  for (int y = 0; y < texture->height(); ++y)
    for (int x = 0; x < texture->width(); ++x) texture->SetPixel(x, y, {1, 1, 0, 1});
  // SetPixel changes only the texture's own pixels; the picture keeps the old colour until Apply.
  EXPECT_TRUE(NearColor(Centre(), {0, 255, 0, 255})) << "not applied yet";
  texture->Apply();
  EXPECT_TRUE(NearColor(Centre(), {255, 255, 0, 255}));
  EXPECT_EQ(texture->GetPixel(1, 2), glm::vec4(1, 1, 0, 1));
}

// Inverts the colours of the camera's picture with a material pass.
class InvertEffect : public engine::Copyable<InvertEffect, engine::ImageEffect> {
 public:
  void OnRenderImage(engine::ImageEffectContext& context, const engine::RenderTexture& source,
                     const engine::RenderTexture* destination) override {
    // Static, so the shader and material are built on the first call and kept for later frames.
    // The vertex stage is borrowed from Unlit/Texture, so the name v_uv in the fragment source
    // must match what that stage writes. Blending is off, so the result replaces what the
    // destination held.
    static const auto invert = std::make_shared<Material>(
        std::make_shared<engine::Shader>(
            "Test/Invert",
            std::vector<engine::ShaderPass>{
                {engine::Shader::Find("Unlit/Texture")->passes()[0].vertex_source,
                 R"(#version 330 core
in vec2 v_uv;
uniform sampler2D _MainTex;
out vec4 frag_color;
void main() { frag_color = vec4(1.0 - texture(_MainTex, v_uv).rgb, 1.0); }
)",
                 engine::BlendMode::Off}}),
        "invert");
    ++frames;
    context.Blit(source, destination, *invert);
  }
  int frames = 0;
};

TEST_F(MaterialRenderTest, AnInvertingImageEffectInvertsTheCamerasPicture) {
  AddSprite(SolidTexture({1, 0.25f, 0, 1}));
  auto* camera = engine::Camera::AllCameras().front();
  camera->background_color = {0, 0, 1, 1};
  auto* effect = camera->scene_object()->AddComponent<InvertEffect>();
  auto pixels = Render();
  EXPECT_TRUE(NearColor(At(pixels, 100, 50), {0, 191, 255, 255}));
  EXPECT_TRUE(NearColor(At(pixels, 10, 10), {255, 255, 0, 255}));
  EXPECT_EQ(effect->frames, 1);
  // The temporary picture is reused from frame to frame.
  Render();
  EXPECT_EQ(engine::RenderTexturePool::Get().free_count(), 1);
  effect->set_enabled(false);
  EXPECT_TRUE(NearColor(At(Render(), 100, 50), {255, 64, 0, 255}));
}

TEST_F(MaterialRenderTest, ACameraDrawsIntoItsTargetTextureWhichAnImageShows) {
  auto* camera = engine::Camera::AllCameras().front();
  auto target = std::make_shared<engine::RenderTexture>("view", 64, 64);
  // A second camera draws into the texture; the screen camera sees only the canvas.
  auto* into = AddCamera("Into");
  into->target_texture = target;
  into->background_color = {0, 1, 0, 1};
  // The masks split the scene: this camera sees only layer 2, where the sprite is put, and the
  // screen camera sees only layer 0, so red can reach the screen only by way of the texture.
  into->culling_mask = 1 << 2;
  camera->culling_mask = 1 << 0;
  auto* sprite = AddSprite(SolidTexture({1, 0, 0, 1}));
  sprite->scene_object()->layer = 2;
  auto* canvas = SceneObject::Create("Canvas");
  canvas->AddComponent<engine::Canvas>();
  auto* shown = SceneObject::Create("Shown", &canvas->transform());
  // The image is 100 x 100 pixels in the middle of the screen, so it covers columns 50 to 150. The
  // sprite is a fifth of that, columns 90 to 110, which puts (60, 10) on the green background and
  // (20, 50) outside the image.
  shown->AddComponent<engine::RectLayout>()->size_offset = {100, 100};
  shown->AddComponent<engine::RawImage>()->texture = target;
  const auto pixels = Render();
  // The 64-pixel texture sees 10 units: the 2-unit sprite is a fifth of it, in the middle.
  EXPECT_TRUE(NearColor(At(pixels, 100, 50), {255, 0, 0, 255}));
  EXPECT_TRUE(NearColor(At(pixels, 60, 10), {0, 255, 0, 255}));
  EXPECT_TRUE(NearColor(At(pixels, 20, 50), {0, 0, 0, 255}));
}

TEST(RenderTexturePoolTest, TakesBackWhatWasReleasedBySizeAndFormatAndLetsOldOnesGo) {
  auto& pool = engine::RenderTexturePool::Get();
  auto first = pool.Take(32, 16);
  pool.Release(first);
  EXPECT_EQ(pool.Take(32, 16), first);
  // Released again so that it is free during the next two requests; otherwise they would differ
  // from it for the wrong reason.
  pool.Release(first);
  EXPECT_NE(pool.Take(16, 32), first);
  EXPECT_NE(pool.Take(32, 16, engine::TextureFormat::ARGB32), first);
  // Runs one frame more than the pool keeps a free texture. The two textures taken above were
  // never released, so they do not count as free.
  for (int i = 0; i <= engine::RenderTexturePool::kKeepFrames; ++i) pool.EndFrame();
  EXPECT_EQ(pool.free_count(), 0);
}

TEST_F(MaterialRenderTest, AShaderThatDoesNotCompileIsNamedWithItsPassAndLineAndDrawsMagenta) {
  engine::ScopedLogCapture log;
  auto* sprite = AddSprite(SolidTexture({1, 1, 1, 1}));
  // The first pass is sound and only the second is broken, which shows that one bad pass turns the
  // whole material magenta. The message counts passes from 1, and the unknown name oops stands on
  // the third line of the source.
  const auto& good = engine::Shader::Find("Sprites/Default")->passes()[0];
  sprite->set_shared_material(std::make_shared<Material>(std::make_shared<engine::Shader>(
      "Cards/Broken", std::vector<engine::ShaderPass>{good,
                                                      {good.vertex_source,
                                                       "#version 330 core\n"
                                                       "out vec4 frag_color;\n"
                                                       "void main() { frag_color = oops; }\n"}})));
  EXPECT_TRUE(NearColor(Centre(), kMagenta));
  EXPECT_TRUE(
      log->Contains(engine::LogLevel::Error, "shader 'Cards/Broken' pass 2 fragment line 3"));
}

TEST_F(MaterialRenderTest, ATextureOverTheGlSizeLimitIsNamedAndDrawsMagenta) {
  engine::ScopedLogCapture log;
  // One pixel over the device's own limit, so the test holds on any GPU; a height of 1 keeps the
  // pixel data small.
  const int too_wide = renderer_->device().max_texture_size() + 1;
  auto texture = std::make_shared<engine::TextureAsset>("huge", too_wide, 1,
                                                        engine::TextureFormat::RGBA32, false);
  AddSprite(texture)->sprite = std::make_shared<engine::SpriteAsset>(
      "huge", texture, engine::PixelRect{0, 0, 1, 1}, glm::vec2(0.5f), 0.5f);
  EXPECT_TRUE(NearColor(Centre(), kMagenta));
  EXPECT_TRUE(log->Contains(
      engine::LogLevel::Error,
      "texture 'huge' of " + std::to_string(too_wide) + "x1 pixels is over the GL limit"));
}

TEST_F(MaterialRenderTest, AMaterialFromContentWithAMissingTextureIsNamedAndDrawsMagenta) {
  engine::ScopedLogCapture log;
  const engine::MaterialAsset asset(
      "felt", "Unlit/Texture",
      {{"_MainTex", engine::PropertyValue(std::string("table"))},
       {"_Color", engine::PropertyValue(engine::PropertyValue::Array{1.0, 1.0, 1.0})}});
  // The lookup finds no texture whatever the name, which stands for content that refers to a
  // texture nobody supplied.
  auto material = Material::FromAsset(asset, [](const std::string&) { return nullptr; });
  auto* canvas = SceneObject::Create("Canvas");
  canvas->AddComponent<engine::Canvas>();
  auto* raw = canvas->AddComponent<engine::RawImage>();
  raw->material = material;
  raw->texture = material->GetTexture(Material::kMainTexture)->texture;
  EXPECT_TRUE(NearColor(Centre(), kMagenta));
  EXPECT_TRUE(log->Contains(engine::LogLevel::Error,
                            "material 'felt': texture 'table' of property '_MainTex' is missing"));
}

}  // namespace
