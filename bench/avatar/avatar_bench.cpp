// Avatars and the blur on the offscreen renderer (llvmpipe where there is no GPU).
//
// BM_MergeEightParts: one body of eight skinned parts of 2,000 vertices each (256 x 256 pixel
// textures, six bones each) merged into one mesh; the time is the merge alone. The counters
// give the frame's draw calls before and after.
//
// BM_BlurFrame / BM_CopyFrame: a 1,280 x 720 frame whose camera picture goes through the demo's
// "DIY/GaussianBlur" with its default settings, against the same frame with a plain copy in
// the blur's place. Each frame waits for the GPU (glFinish).
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <memory>
#include <string>

#include "avatar/combine_renderers.h"
#include "avatar/gaussian_blur.h"
#include "engine/bundle/builtin_resources.h"
#include "engine/bundle/shader_asset.h"
#include "engine/bundle/texture_asset.h"
#include "engine/device.h"
#include "engine/loop.h"
#include "engine/physics/camera.h"
#include "engine/render/image_effect.h"
#include "engine/render/material.h"
#include "engine/render/mesh/mesh.h"
#include "engine/render/mesh/mesh_renderer.h"
#include "engine/render/offscreen_surface.h"
#include "engine/render/render_texture.h"
#include "engine/render/scene_renderer.h"
#include "engine/render/sprite_renderer.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/world.h"

namespace {

struct Offscreen {
  Offscreen(int width, int height) {
    surface = engine::OffscreenSurface::Create(width, height);
    engine::Device::Get().set_screen_size(width, height);
    renderer = std::make_unique<engine::SceneRenderer>(*surface);
    auto* object = engine::SceneObject::Create("Camera");
    object->transform().set_position({0, 0, -10});
    camera = object->AddComponent<engine::Camera>();
    camera->orthographic = true;
    camera->orthographic_size = 5;
  }
  ~Offscreen() {
    engine::World::Get().Shutdown();
    renderer.reset();
  }
  void Frame() {
    renderer->RenderFrame();
    glFinish();
  }
  std::unique_ptr<engine::OffscreenSurface> surface;
  std::unique_ptr<engine::SceneRenderer> renderer;
  engine::Camera* camera = nullptr;
};

std::shared_ptr<engine::TextureAsset> Checker(int size, float shade) {
  auto texture = std::make_shared<engine::TextureAsset>("checker", size, size,
                                                        engine::TextureFormat::RGBA32, false);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      texture->SetPixel(
          x, y, ((x / 16 + y / 16) % 2) ? glm::vec4(shade, 0.5f, 1 - shade, 1) : glm::vec4(1));
  return texture;
}

// A grid of 40 x 50 vertices, weighted between two of the body's six bones.
std::shared_ptr<engine::Mesh> Grid(int part) {
  auto mesh = std::make_shared<engine::Mesh>("part");
  constexpr int kColumns = 40, kRows = 50;
  for (int j = 0; j < kRows; ++j)
    for (int i = 0; i < kColumns; ++i) {
      const float u = i / (kColumns - 1.0f), v = j / (kRows - 1.0f);
      mesh->positions.emplace_back(u - 0.5f, v - 0.5f, 0);
      mesh->uv0.emplace_back(u, v);
      mesh->joints.emplace_back(part % 6, (part + 1) % 6, 0, 0);
      mesh->weights.emplace_back(1 - v, v, 0, 0);
    }
  for (int j = 0; j + 1 < kRows; ++j)
    for (int i = 0; i + 1 < kColumns; ++i) {
      const std::uint32_t a = j * kColumns + i, b = a + 1, c = a + kColumns, d = c + 1;
      mesh->indices.insert(mesh->indices.end(), {a, c, b, b, c, d});
    }
  return mesh;
}

engine::SceneObject* EightPartBody() {
  auto* body = engine::SceneObject::Create("Body");
  std::vector<engine::Transform*> bones;
  engine::Transform* parent = &body->transform();
  for (int i = 0; i < 6; ++i) {
    auto* bone = engine::SceneObject::Create(i == 0 ? "Bip001" : "Bone", parent);
    bone->transform().set_local_position({0, i == 0 ? -3.0f : 1.0f, 0});
    bones.push_back(&bone->transform());
    parent = &bone->transform();
  }
  for (int part = 0; part < 8; ++part) {
    auto* object = engine::SceneObject::Create("Part", &body->transform());
    object->transform().set_local_position({(part % 4) * 1.1f - 1.6f, (part / 4) * 1.1f - 0.5f, 0});
    auto* renderer = object->AddComponent<engine::SkinnedMeshRenderer>();
    renderer->mesh = Grid(part);
    for (engine::Transform* bone : bones) {
      renderer->bones.emplace_back(bone);
      renderer->bind_poses.push_back(glm::inverse(bone->local_to_world()) *
                                     object->transform().local_to_world());
    }
    auto material = std::make_shared<engine::Material>(
        engine::SkinnedMeshRenderer::SkinnedUnlitShader(), "part");
    material->SetTexture(engine::Material::kMainTexture, Checker(256, part / 8.0f));
    renderer->set_shared_materials({material});
  }
  return body;
}

void BM_MergeEightParts(benchmark::State& state) {
  Offscreen offscreen(540, 960);
  int before = 0, after = 0;
  for (auto _ : state) {
    state.PauseTiming();
    engine::SceneObject* body = EightPartBody();
    offscreen.Frame();
    before = offscreen.renderer->draw_calls();
    auto* combiner = body->AddComponent<avatar::CombineSkinnedMeshRenderer>();
    state.ResumeTiming();
    combiner->Combine();
    state.PauseTiming();
    offscreen.Frame();
    after = offscreen.renderer->draw_calls();
    engine::World::Get().Destroy(body);
    engine::Loop(engine::World::Get()).Step(0.02);
    state.ResumeTiming();
  }
  state.counters["draw_calls_before"] = before;
  state.counters["draw_calls_after"] = after;
}
BENCHMARK(BM_MergeEightParts)->Unit(benchmark::kMillisecond);

// Copies the camera's picture unchanged: what the blur is measured against.
class PlainCopy : public engine::Copyable<PlainCopy, engine::ImageEffect> {
 public:
  void OnRenderImage(engine::ImageEffectContext& context, const engine::RenderTexture& source,
                     const engine::RenderTexture* destination) override {
    context.Blit(source, destination);
  }
};

void BlurScene(Offscreen& offscreen) {
  for (int i = 0; i < 20; ++i) {
    auto* sprite = engine::SceneObject::Create("Sprite")->AddComponent<engine::SpriteRenderer>();
    auto texture = Checker(64, i / 20.0f);
    sprite->sprite = std::make_shared<engine::SpriteAsset>(
        "s", texture, engine::PixelRect{0, 0, 64, 64}, glm::vec2(0.5f), 32.0f);
    sprite->transform().set_position({(i % 5) * 3.0f - 6, (i / 5) * 2.5f - 4, 0});
  }
  offscreen.camera->background_color = {0.1f, 0.2f, 0.3f, 1};
}

void BM_BlurFrame(benchmark::State& state) {
  Offscreen offscreen(1280, 720);
  engine::BuiltinResources resources(HALLSHELL_DEMO_AVATAR);
  auto shader = resources.Load<engine::ShaderAsset>("GaussianBlur");
  if (!shader) return state.SkipWithError("the demo's blur shader does not load");
  BlurScene(offscreen);
  offscreen.camera->scene_object()->AddComponent<avatar::GaussianBlur>();
  engine::Loop loop(engine::World::Get());
  loop.Step(1.0 / 30);  // the blur's start finds its shader
  for (auto _ : state) offscreen.Frame();
}
BENCHMARK(BM_BlurFrame)->Unit(benchmark::kMillisecond);

void BM_CopyFrame(benchmark::State& state) {
  Offscreen offscreen(1280, 720);
  BlurScene(offscreen);
  offscreen.camera->scene_object()->AddComponent<PlainCopy>();
  for (auto _ : state) offscreen.Frame();
}
BENCHMARK(BM_CopyFrame)->Unit(benchmark::kMillisecond);

}  // namespace
