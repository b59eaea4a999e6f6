// 100 skeletons of 30 bones and 30 slots, each playing a looping one-second animation that turns
// every bone, flips attachments and fades a colour: one frame advanced (animation and world
// transforms) and drawn by the scene renderer on llvmpipe, 540 x 960. Reports the cost per
// skeleton of the whole frame and of the advance alone.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/device.h"
#include "engine/physics/camera.h"
#include "engine/render/offscreen_surface.h"
#include "engine/render/scene_renderer.h"
#include "engine/scene_object.h"
#include "engine/skeleton/skeleton_data.h"
#include "engine/skeleton/skeleton_playback.h"
#include "engine/skeleton/skeleton_renderer.h"
#include "engine/world.h"

namespace {

constexpr int kWidth = 540, kHeight = 960;
constexpr int kSkeletons = 100, kBones = 30;

std::shared_ptr<engine::SpriteAtlasAsset> Atlas() {
  auto texture =
      std::make_shared<engine::TextureAsset>("atlas", 64, 16, engine::TextureFormat::RGBA32, false);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 64; ++x) texture->SetPixel(x, y, {x < 32 ? 1.0f : 0.2f, 0.6f, 0.3f, 1});
  texture->Apply();
  std::vector<std::shared_ptr<engine::SpriteAsset>> sprites;
  for (int i = 0; i < 2; ++i)
    sprites.push_back(std::make_shared<engine::SpriteAsset>(
        i ? "b" : "a", texture, engine::PixelRect{32.0f * i, 0, 32, 16}, glm::vec2(0.5f), 100.0f));
  return std::make_shared<engine::SpriteAtlasAsset>("atlas", texture, std::move(sprites));
}

// A tree of 30 bones (each the child of the bone half its index), a slot on each, and one
// animation keying every bone's rotation, every slot's attachment and colour.
std::shared_ptr<engine::SkeletonData> Data() {
  std::string bones, slots, bone_timelines, slot_timelines;
  for (int i = 0; i < kBones; ++i) {
    const std::string name = "b" + std::to_string(i);
    const std::string sep = i ? ", " : "";
    bones += sep + R"({"name": ")" + name + R"(", "x": 12, "rotation": 20)" +
             (i ? R"(, "parent": "b)" + std::to_string(i / 2) + "\"" : "") + "}";
    slots +=
        sep + R"({"name": "s)" + std::to_string(i) + R"(", "bone": ")" + name +
        R"(", "attachment": "a", "attachments": {"a": {"width": 12, "height": 6}, "b": {"width": 12, "height": 6}}})";
    bone_timelines +=
        sep + "\"" + name +
        R"(": {"rotate": [{"time": 0, "angle": 0, "curve": [0.25, 0, 0.75, 1]}, {"time": 0.5, "angle": 30}, {"time": 1, "angle": 0}]})";
    slot_timelines +=
        sep + R"("s)" + std::to_string(i) +
        R"(": {"attachment": [{"time": 0.5, "name": "b"}], "color": [{"time": 0, "color": [1, 1, 1, 1]}, {"time": 1, "color": [1, 1, 1, 0.5]}]})";
  }
  const std::string json = R"({"atlas": "atlas", "bones": [)" + bones + R"(], "slots": [)" + slots +
                           R"(], "animations": {"go": {"bones": {)" + bone_timelines +
                           R"(}, "slots": {)" + slot_timelines + "}}}}";
  const std::vector<std::uint8_t> bytes(json.begin(), json.end());
  auto atlas = Atlas();
  return engine::SkeletonData::Decode("bench", bytes, [&](const std::string&) { return atlas; });
}

void Build() {
  auto* camera = engine::SceneObject::Create("Camera")->AddComponent<engine::Camera>();
  camera->transform().set_position({0, 0, -10});
  camera->orthographic = true;
  camera->orthographic_size = kHeight / 2.0f;  // one unit a pixel
  auto data = Data();
  for (int i = 0; i < kSkeletons; ++i) {
    auto* renderer =
        engine::SceneObject::Create("Skeleton")->AddComponent<engine::SkeletonRenderer>();
    renderer->scale = 1;
    renderer->transform().set_position({(i % 10) * 50.0f - 225, (i / 10) * 90.0f - 400, 0});
    renderer->playback().starting_animation = "go";
    renderer->playback().starting_loop = true;
    renderer->playback().set_data(data);
  }
}

void BM_SkeletonFrame(benchmark::State& state) {
  engine::Device::Get().set_screen_size(kWidth, kHeight);
  auto surface = engine::OffscreenSurface::Create(kWidth, kHeight);
  if (!surface) {
    state.SkipWithError("no offscreen GL surface");
    return;
  }
  engine::SceneRenderer renderer(*surface);
  Build();
  double advance_seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    engine::SkeletonPlayback::AdvanceAll(1.0f / 30);
    const auto advanced = std::chrono::steady_clock::now();
    renderer.RenderFrame();
    glFinish();
    advance_seconds += std::chrono::duration<double>(advanced - start).count();
  }
  const double frames = static_cast<double>(state.iterations());
  state.counters["per_skeleton"] = benchmark::Counter(
      frames * kSkeletons, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["advance_us_per_skeleton"] = advance_seconds / frames / kSkeletons * 1e6;
  state.counters["draw_calls"] = renderer.draw_calls();
  engine::World::Get().Shutdown();
}
BENCHMARK(BM_SkeletonFrame)->Unit(benchmark::kMillisecond);

}  // namespace
