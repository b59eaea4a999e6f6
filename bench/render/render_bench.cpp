// One frame of a busy table on llvmpipe: 50 UI images, 20 texts and 200 sprites from 4
// textures, drawn by the renderer, against a bare GL loop that draws the same sprite and image
// quads from one prefilled buffer with the same textures and shader. Reports the renderer's
// draw calls and its frame time as a ratio to the bare loop (target: at most 1.5).
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/device.h"
#include "engine/physics/camera.h"
#include "engine/render/draw_list.h"
#include "engine/render/gl_device.h"
#include "engine/render/material.h"
#include "engine/render/offscreen_surface.h"
#include "engine/render/scene_renderer.h"
#include "engine/render/shader_compiler.h"
#include "engine/render/sprite_renderer.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_layout.h"
#include "engine/ui/text_label.h"
#include "engine/world.h"

namespace {

// The surface, the screen size given to the device and the bare loop's projection all use this
// size, so quads computed in pixels land where the renderer draws its own.
constexpr int kWidth = 540, kHeight = 960;
constexpr int kSprites = 200, kImages = 50, kTexts = 20, kTextures = 4;

// Makes a 64 x 64 texture of 8-pixel squares. The seed's parity swaps the light and dark squares
// and its value sets green (0, 0.25, 0.5, 0.75 for seeds 0 to 3), so the four textures differ in
// content as well as in name.
std::shared_ptr<engine::TextureAsset> Checker(int seed) {
  auto texture = std::make_shared<engine::TextureAsset>("tex" + std::to_string(seed), 64, 64,
                                                        engine::TextureFormat::RGBA32, false);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      texture->SetPixel(x, y, {((x / 8 + y / 8 + seed) % 2) ? 1.0f : 0.3f, seed / 4.0f, 0.5f, 1});
  texture->Apply();
  return texture;
}

// The content shared by both sides of the comparison. Sprite quads are kept per texture so that
// the bare loop can draw each group with one call. Build must run once before a BareLoop is made
// from the scene.
struct Scene {
  std::vector<std::shared_ptr<engine::TextureAsset>> textures;
  std::vector<engine::Quad> sprite_quads[kTextures];
  std::vector<engine::Quad> image_quads;

  // Builds the scene objects, and the same quads in screen pixels for the bare loop.
  void Build() {
    auto* camera = engine::SceneObject::Create("Camera")->AddComponent<engine::Camera>();
    camera->transform().set_position({0, 0, -10});
    camera->orthographic = true;
    camera->orthographic_size = kHeight / 2.0f;  // one unit a pixel
    for (int t = 0; t < kTextures; ++t) textures.push_back(Checker(t));
    for (int i = 0; i < kSprites; ++i) {
      // Textures rotate from sprite to sprite, so each gets 50 of the 200. Texture t owns the
      // orders from t * 1000: texture 1 has 1001 to 1197. The bands stay apart as long as there
      // are at most 1000 sprites.
      const int t = i % kTextures;
      auto* sprite = engine::SceneObject::Create("Sprite")->AddComponent<engine::SpriteRenderer>();
      sprite->sprite = std::make_shared<engine::SpriteAsset>(
          "s", textures[t], engine::PixelRect{0, 0, 64, 64}, glm::vec2(0.5f), 1.0f);
      // Cards of one texture share a band of sorting orders, as a hand of one sheet does.
      sprite->sorting_order = t * 1000 + i;
      // Twenty columns 25 apart and ten rows 60 apart; the integer division picks the row. Sprite
      // 23 is in column 3, row 1, at (-175, -240). The 64-pixel sprites overlap their neighbours,
      // so blending and draw order matter.
      const glm::vec2 at((i % 20) * 25.0f - 250, (i / 20) * 60.0f - 300);
      sprite->transform().set_position({at, 0});
      // World positions have their origin at the screen's centre and the quads at its lower left
      // corner, hence the added half screen. Sprite 0 at (-250, -300) becomes the quad from (-12,
      // 148) to (52, 212).
      sprite_quads[t].push_back(
          engine::Quad::Rect(at + glm::vec2(kWidth / 2.0f - 32, kHeight / 2.0f - 32),
                             at + glm::vec2(kWidth / 2.0f + 32, kHeight / 2.0f + 32), {0, 0},
                             {1, 1}, glm::vec4(1.0f)));
    }
    auto* canvas = engine::SceneObject::Create("Canvas");
    canvas->AddComponent<engine::Canvas>();
    for (int i = 0; i < kImages; ++i) {
      auto* object = engine::SceneObject::Create("Image", &canvas->transform());
      auto* layout = object->AddComponent<engine::RectLayout>();
      // With anchors and pivot at the lower left, the anchored position is the image's lower left
      // corner in pixels, so the same value serves for the bare loop's quad below.
      layout->anchor_min = layout->anchor_max = {0, 0};
      layout->pivot = {0, 0};
      // Ten columns and five rows, 52 apart for images of 48, which leaves gaps of 4 pixels.
      const glm::vec2 at((i % 10) * 52.0f + 10, (i / 10) * 52.0f + 600);
      layout->anchored_position = at;
      layout->size_offset = {48, 48};
      auto* image = object->AddComponent<engine::Image>();
      image->sprite = std::make_shared<engine::SpriteAsset>(
          "i", textures[0], engine::PixelRect{0, 0, 64, 64}, glm::vec2(0.5f), 100.0f);
      // Every image uses texture 0, so a single list is enough and the bare loop draws all of them
      // in one call.
      image_quads.push_back(
          engine::Quad::Rect(at, at + glm::vec2(48), {0, 0}, {1, 1}, glm::vec4(1.0f)));
    }
    // No quads are recorded for the texts: the bare loop leaves them out, and their whole cost
    // counts against the renderer in the ratio.
    for (int i = 0; i < kTexts; ++i) {
      auto* object = engine::SceneObject::Create("Text", &canvas->transform());
      auto* layout = object->AddComponent<engine::RectLayout>();
      layout->anchor_min = layout->anchor_max = {0, 0};
      layout->pivot = {0, 0};
      layout->anchored_position = {10.0f + (i % 2) * 260, 20.0f + (i / 2) * 28};
      layout->size_offset = {250, 26};
      auto* text = object->AddComponent<engine::TextLabel>();
      text->text = "第" + std::to_string(i) + "桌 等待玩家 Table " + std::to_string(i);
      text->style.font_size = 20;
    }
  }
};

// The same quads with the same shader and textures, from one buffer filled once.
class BareLoop {
 public:
  // Needs a current GL context and a built scene. It copies the quads, so later changes to the
  // scene's objects do not reach the bare loop.
  explicit BareLoop(const Scene& scene) {
    const auto& pass = engine::Shader::Find("Sprites/Default")->passes()[0];
    program_ = engine::CompileShaderPass("bare", 0, pass);
    std::vector<engine::Quad> quads;
    // Lays the groups end to end and notes where each starts: the sprites of texture t begin at
    // quad t * 50 and the images at 200. That makes five ranges, and the images come last so that
    // they are drawn over the sprites.
    for (int t = 0; t < kTextures; ++t) {
      ranges_.push_back(
          {static_cast<int>(quads.size()), static_cast<int>(scene.sprite_quads[t].size()), t});
      quads.insert(quads.end(), scene.sprite_quads[t].begin(), scene.sprite_quads[t].end());
    }
    ranges_.push_back(
        {static_cast<int>(quads.size()), static_cast<int>(scene.image_quads.size()), 0});
    quads.insert(quads.end(), scene.image_quads.begin(), scene.image_quads.end());
    std::vector<std::uint32_t> indices;
    // Each quad has four vertices and becomes two triangles that share the diagonal from corner 0
    // to corner 2. Quad 1 gives the indices 4, 5, 6, 4, 6, 7.
    for (std::uint32_t q = 0; q < quads.size(); ++q)
      for (std::uint32_t c : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(q * 4 + c);
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    GLuint buffers[2];
    glGenBuffers(2, buffers);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, quads.size() * sizeof(engine::Quad), quads.data(),
                 GL_STATIC_DRAW);
    // The index buffer binding is stored in the vertex array object, so it has to be made while
    // vao_ is bound. Draw then needs to bind only vao_.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, indices.size() * 4, indices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    // The three attributes mirror the layout of QuadVertex: position at byte 0, texture
    // coordinates at 12, colour at 20 as four bytes normalised to 0..1. A change to that struct
    // must be repeated in these offsets.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(engine::QuadVertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(engine::QuadVertex),
                          reinterpret_cast<void*>(12));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(engine::QuadVertex),
                          reinterpret_cast<void*>(20));
    glBindVertexArray(0);
  }

  // Sets its program, blending and uniforms on every call, because the renderer uses the same
  // context between two calls.
  void Draw(engine::GlDevice& device, const Scene& scene) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glUseProgram(program_);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const glm::mat4 projection = glm::ortho(0.0f, float(kWidth), 0.0f, float(kHeight), -1.0f, 1.0f);
    glUniformMatrix4fv(glGetUniformLocation(program_, "u_view_projection"), 1, GL_FALSE,
                       glm::value_ptr(projection));
    const glm::mat4 identity(1.0f);
    glUniformMatrix4fv(glGetUniformLocation(program_, "u_model"), 1, GL_FALSE,
                       glm::value_ptr(identity));
    // Scale 1 with offset 0, and a white tint, leave the texture coordinates and colours as they
    // are in the buffer.
    glUniform4f(glGetUniformLocation(program_, "_MainTex_ST"), 1, 1, 0, 0);
    glUniform4f(glGetUniformLocation(program_, "_Color"), 1, 1, 1, 1);
    glUniform1i(glGetUniformLocation(program_, "_MainTex"), 0);
    glBindVertexArray(vao_);
    for (const Range& r : ranges_) {
      // Asks the renderer's own device for the texture, so both sides sample from the same source.
      glBindTexture(GL_TEXTURE_2D, device.TextureFor(*scene.textures[r.texture]));
      // Offsets are in bytes: six indices of four bytes are 24 per quad, so the images, starting
      // at quad 200, begin at byte 4800.
      glDrawElements(GL_TRIANGLES, r.count * 6, GL_UNSIGNED_INT,
                     reinterpret_cast<void*>(static_cast<uintptr_t>(r.first) * 24));
    }
    glBindVertexArray(0);
  }

 private:
  // A run of consecutive quads; first and count are in quads, and texture is an index into
  // Scene::textures.
  struct Range {
    int first, count, texture;
  };
  GLuint program_ = 0, vao_ = 0;
  std::vector<Range> ranges_;
};

// The surface comes first because the renderer is built on it and the bare loop's GL calls need
// its context. Each iteration times both sides back to back, so a slow spell of the machine tends
// to affect both.
void BM_TableFrame(benchmark::State& state) {
  auto surface = engine::OffscreenSurface::Create(kWidth, kHeight);
  engine::Device::Get().set_screen_size(kWidth, kHeight);
  engine::SceneRenderer renderer(*surface);
  Scene scene;
  scene.Build();
  BareLoop bare(scene);
  renderer.RenderFrame();  // first frame: uploads, shaders, glyphs
  // Waits for the warm-up work, which would otherwise be charged to the first timed frame.
  glFinish();
  using clock = std::chrono::steady_clock;
  double renderer_seconds = 0, bare_seconds = 0;
  for (auto _ : state) {
    auto start = clock::now();
    renderer.RenderFrame();
    // GL may queue commands and return early. Without this wait, part of the renderer's drawing
    // would be counted in the bare loop's time.
    glFinish();
    auto middle = clock::now();
    surface->BindScreen();
    bare.Draw(renderer.device(), scene);
    glFinish();
    auto end = clock::now();
    renderer_seconds += std::chrono::duration<double>(middle - start).count();
    bare_seconds += std::chrono::duration<double>(end - middle).count();
    // Only the renderer's part is reported as the iteration time; the bare loop shows up in the
    // counters alone.
    state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["draw_calls"] = renderer.draw_calls();
  state.counters["renderer_ms"] = renderer_seconds / n * 1e3;
  state.counters["bare_ms"] = bare_seconds / n * 1e3;
  state.counters["ratio"] = bare_seconds > 0 ? renderer_seconds / bare_seconds : 0;
  // Runs while the renderer and the surface still exist, since these locals are destroyed only
  // when the function returns.
  engine::World::Get().Shutdown();
}
// UseManualTime makes the library take the time from SetIterationTime, so the two seconds of
// MinTime are renderer time and the run itself lasts longer.
BENCHMARK(BM_TableFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
