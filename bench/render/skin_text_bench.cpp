// Skinned meshes and text on the offscreen renderer (llvmpipe where there is no GPU).
//
// BM_SkinnedMeshFrame: a frame drawing one skinned mesh of 5,000 vertices weighted to a chain
// of 50 bones that bend every frame; BM_UnskinnedMeshFrame draws the same mesh without bones,
// for comparison. Each frame waits for the GPU (glFinish), so the time is the whole frame's.
//
// BM_CjkFirstLayout: 1,000 different CJK glyphs shaped, rasterised into a fresh atlas and
// filled into its texture. BM_CjkRelayout: the same text laid out again, glyphs cached.
// BM_CjkLabelFrame: a frame drawing the label, layout cached.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/device.h"
#include "engine/physics/camera.h"
#include "engine/render/mesh/mesh.h"
#include "engine/render/mesh/mesh_renderer.h"
#include "engine/render/offscreen_surface.h"
#include "engine/render/scene_renderer.h"
#include "engine/render/text/builtin_font.h"
#include "engine/render/text/font_face.h"
#include "engine/render/text/glyph_atlas.h"
#include "engine/render/text/text_layout.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/text_label.h"
#include "engine/world.h"

namespace {

constexpr int kWidth = 540, kHeight = 960;

// Surface, renderer and world cleanup for one benchmark run. Create it before any scene objects,
// so that its destructor clears them at the end.
struct Offscreen {
  Offscreen() {
    surface = engine::OffscreenSurface::Create(kWidth, kHeight);
    engine::Device::Get().set_screen_size(kWidth, kHeight);
    renderer = std::make_unique<engine::SceneRenderer>(*surface);
  }
  // The world is shut down while the renderer and the surface still exist. The renderer goes next,
  // because it was built on the surface, which is released last as a member.
  ~Offscreen() {
    engine::World::Get().Shutdown();
    renderer.reset();
  }
  // The wait makes the measured time include the drawing itself and not just the queueing of
  // commands.
  void Frame() {
    renderer->RenderFrame();
    glFinish();
  }
  std::unique_ptr<engine::OffscreenSurface> surface;
  std::unique_ptr<engine::SceneRenderer> renderer;
};

void AddCamera() {
  auto* object = engine::SceneObject::Create("Camera");
  object->transform().set_position({0, 0, -10});
  auto* camera = object->AddComponent<engine::Camera>();
  camera->orthographic = true;
  camera->orthographic_size = 6;
}

// A 100 x 50 grid along x from 0 to 10, each column weighted between the two nearest of 50
// bones spaced 0.2 apart.
std::shared_ptr<engine::Mesh> SkinnedGrid(int bones) {
  auto mesh = std::make_shared<engine::Mesh>("grid");
  constexpr int kColumns = 100, kRows = 50;
  for (int row = 0; row < kRows; ++row)
    for (int column = 0; column < kColumns; ++column) {
      // Dividing by kColumns - 1 puts the last column exactly at the end: column 0 is at 0 and
      // column 99 at 10. The position is then shifted by -5 to centre the grid, which is where the
      // bone chain starts.
      const float x = column * 10.0f / (kColumns - 1);
      mesh->positions.push_back({x - 5, row * 4.0f / (kRows - 1) - 2, 0});
      const float at = x / 10.0f * (bones - 1);
      // Column 50 has at = 24.75, so bones 24 and 25 share it with weights 0.25 and 0.75. In the
      // last column at is 49; the clamp picks bone 48 with a share of 1, which keeps bone + 1
      // within the chain. At least two bones are needed.
      const int bone = std::min(static_cast<int>(at), bones - 2);
      const float share = at - bone;
      mesh->joints.push_back(glm::u16vec4(bone, bone + 1, 0, 0));
      mesh->weights.push_back({1 - share, share, 0, 0});
    }
  for (int row = 0; row + 1 < kRows; ++row)
    for (int column = 0; column + 1 < kColumns; ++column) {
      // The corners of one cell, a and b in this row, c and d in the next. The first cell has 0,
      // 1, 100, 101 and gives the triangles 0, 1, 101 and 0, 101, 100.
      const std::uint32_t a = row * kColumns + column, b = a + 1, c = a + kColumns, d = c + 1;
      for (std::uint32_t index : {a, b, d, a, d, c}) mesh->indices.push_back(index);
    }
  mesh->submeshes.push_back({0, static_cast<std::uint32_t>(mesh->indices.size())});
  return mesh;
}

// Both variants draw the same mesh, so the difference between them is the cost of skinning and of
// moving the bones. Without skinning the chain stays empty and the bending loop does nothing.
void MeshFrame(benchmark::State& state, bool skinned) {
  Offscreen offscreen;
  AddCamera();
  constexpr int kBones = 50;
  auto* object = engine::SceneObject::Create("Grid");
  auto mesh = SkinnedGrid(kBones);
  std::vector<engine::Transform*> chain;
  if (skinned) {
    auto* renderer = object->AddComponent<engine::SkinnedMeshRenderer>();
    renderer->mesh = mesh;
    engine::Transform* parent = &object->transform();
    for (int i = 0; i < kBones; ++i) {
      auto* bone = engine::SceneObject::Create("Bone " + std::to_string(i), parent);
      // Positions are relative to the parent bone: the first is at -5 and each further one 10 / 49
      // along, so the last reaches 5, the grid's right edge.
      bone->transform().set_local_position({i == 0 ? -5.0f : 10.0f / (kBones - 1), 0, 0});
      chain.push_back(&bone->transform());
      renderer->bones.emplace_back(&bone->transform());
      // Must be taken before any bone is bent: the inverse of the rest position makes an unbent
      // chain leave the mesh unchanged. Bones and bind poses are filled in step, as the mesh's
      // joint numbers index them.
      renderer->bind_poses.push_back(glm::inverse(bone->transform().local_to_world()));
      parent = &bone->transform();
    }
  } else {
    object->AddComponent<engine::MeshRenderer>()->mesh = mesh;
  }
  // An untimed frame, so that first-use work stays out of the measurement.
  offscreen.Frame();
  int frame = 0;
  for (auto _ : state) {
    // The angle swings between -2 and 2 and differs from frame to frame, so the bone matrices
    // change each time. Rotations add up along the chain, up to 50 times the angle at its end.
    const float bend = std::sin(static_cast<float>(++frame) * 0.1f) * 2.0f;
    for (engine::Transform* bone : chain) bone->set_local_euler_angles({0, 0, bend});
    offscreen.Frame();
  }
  state.counters["vertices"] = static_cast<double>(mesh->vertex_count());
}

void BM_SkinnedMeshFrame(benchmark::State& state) {
  MeshFrame(state, true);
}
void BM_UnskinnedMeshFrame(benchmark::State& state) {
  MeshFrame(state, false);
}
BENCHMARK(BM_SkinnedMeshFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnskinnedMeshFrame)->Unit(benchmark::kMillisecond);

// 1,000 different ideographs, 25 to a line.
std::string ThousandGlyphs() {
  std::string text;
  for (char32_t c = 0x4E00; c < 0x4E00 + 1000; ++c) {
    // Encodes the code point as three UTF-8 bytes, the form for U+0800 to U+FFFF, which covers the
    // whole range used here. U+4E00 becomes E4 B8 80.
    text += static_cast<char>(0xE0 | (c >> 12));
    text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
    // Breaks after every 25th glyph, which gives 40 lines; the last one ends in a newline too.
    if ((c - 0x4E00) % 25 == 24) text += '\n';
  }
  return text;
}

void BM_CjkFirstLayout(benchmark::State& state) {
  auto font = engine::BuiltinFont::Get();
  const std::string text = ThousandGlyphs();
  engine::TextStyle style;
  style.font_size = 20;
  for (auto _ : state) {
    // A new atlas in every iteration, so no glyph is cached from the one before. Its construction
    // and destruction are part of the measured time.
    engine::GlyphAtlas atlas;
    auto layout = engine::LayOutText(*font, atlas, text, style, {540, 960});
    // Asking for each page's texture brings the filling of the textures into the measurement,
    // which the layout alone would leave out.
    for (std::size_t page = 0; page < atlas.pages().size(); ++page)
      benchmark::DoNotOptimize(atlas.Texture(static_cast<int>(page)));
    benchmark::DoNotOptimize(layout.quads.data());
  }
  state.counters["glyphs"] = 1000;
}
BENCHMARK(BM_CjkFirstLayout)->Unit(benchmark::kMillisecond);

void BM_CjkRelayout(benchmark::State& state) {
  auto font = engine::BuiltinFont::Get();
  const std::string text = ThousandGlyphs();
  engine::TextStyle style;
  style.font_size = 20;
  engine::GlyphAtlas atlas;
  // Fills the atlas before timing starts; the loop then finds every glyph already there.
  engine::LayOutText(*font, atlas, text, style, {540, 960});
  for (auto _ : state)
    benchmark::DoNotOptimize(
        engine::LayOutText(*font, atlas, text, style, {540, 960}).quads.data());
}
BENCHMARK(BM_CjkRelayout)->Unit(benchmark::kMillisecond);

// The text never changes between frames, so the loop measures drawing and not layout. No camera is
// added: the label is drawn through its canvas.
void BM_CjkLabelFrame(benchmark::State& state) {
  Offscreen offscreen;
  auto* canvas = engine::SceneObject::Create("Canvas");
  canvas->AddComponent<engine::Canvas>();
  auto* label = canvas->AddComponent<engine::TextLabel>();
  label->text = ThousandGlyphs();
  label->style.font_size = 20;
  offscreen.Frame();  // the first layout, the atlas upload
  for (auto _ : state) offscreen.Frame();
}
BENCHMARK(BM_CjkLabelFrame)->Unit(benchmark::kMillisecond);

}  // namespace
