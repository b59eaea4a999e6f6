// The card table's own costs, stepped without drawing: a table of 52 3D cards in 4 rows of 13
// with the pointer held and dragged across the first row every frame (drag selection raising
// and lowering cards through their colliders), reported per card; and cutting two 13 x 5 face
// sheets, the first time and the free repeat.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "cards/card_layer.h"
#include "cards/card_sprite.h"
#include "cards/card_sprites_ctrl.h"
#include "engine/device.h"
#include "engine/input.h"
#include "engine/input_feed.h"
#include "engine/loop.h"
#include "engine/physics/camera.h"
#include "engine/physics/collider.h"
#include "engine/render/sprite_renderer.h"
#include "engine/scene_object.h"
#include "engine/world.h"

namespace {

constexpr int kRows = 4, kColumns = 13, kFaceWidth = 64, kFaceHeight = 88;

std::shared_ptr<engine::TextureAsset> Sheet(const std::string& name) {
  return std::make_shared<engine::TextureAsset>(name, kFaceWidth * 13, kFaceHeight * 5,
                                                engine::TextureFormat::RGBA32, false);
}

cards::CardSpritesCtrl* MakeFactory() {
  auto* factory = engine::SceneObject::Create("Factory")->AddComponent<cards::CardSpritesCtrl>();
  factory->cardWidth = kFaceWidth;
  factory->cardHeight = kFaceHeight;
  factory->OldCardTexture = Sheet("faces");
  factory->NewCardTexture = Sheet("others");
  return factory;
}

// A 3D card as its template builds it: the pivot obj/node with face and back renderers and a
// collider on the card, created inactive and then dealt into the row.
cards::CardSprite* MakeCard(cards::CardLayer& row, float x, int code) {
  auto* object = engine::SceneObject::Create("card", &row.transform());
  object->SetActive(false);
  object->transform().set_local_position({x, 0, 0});
  auto* obj = engine::SceneObject::Create("obj", &object->transform());
  auto* node = engine::SceneObject::Create("node", &obj->transform());
  auto* front = engine::SceneObject::Create("front", &node->transform());
  front->transform().set_local_euler_angles({0, 180, 0});
  front->AddComponent<engine::SpriteRenderer>();
  engine::SceneObject::Create("back", &node->transform())->AddComponent<engine::SpriteRenderer>();
  object->AddComponent<engine::BoxCollider>()->size = {0.64f, 0.88f, 0.05f};
  auto* card = object->AddComponent<cards::CardSprite>();
  card->luafile = "none";
  card->shootDistance = 0.2f;
  object->SetActive(true);
  row.appendCard(card);
  card->setCardData(code, 0);
  card->ShowFront(false);
  return card;
}

void BM_DragAcrossARowOf52Cards(benchmark::State& state) {
  engine::World& world = engine::World::Get();
  engine::Loop loop{world};
  engine::Device::Get().set_screen_size(540, 960);
  auto* camera = engine::SceneObject::Create("Camera")->AddComponent<engine::Camera>();
  camera->transform().set_position({0, 0, -10});
  camera->orthographic = true;
  MakeFactory()->CreateSprites();
  cards::CardLayer* first_row = nullptr;
  for (int r = 0; r < kRows; ++r) {
    auto* row_object = engine::SceneObject::Create("row" + std::to_string(r));
    row_object->transform().set_position({-2.4f, 3.0f - r * 1.5f, 0});
    auto* row = row_object->AddComponent<cards::CardLayer>();
    row->luafile = "none";
    if (!first_row) first_row = row;
    for (int c = 0; c < kColumns; ++c) MakeCard(*row, c * 0.4f, (c % 13 + 1) + (r % 4) * 16);
  }
  // 96 pixels a unit: the first row's cards sit at y 3 from x -2.4, 0.4 apart.
  auto screen = [](float x, float y) { return glm::vec2(270 + x * 96, 480 + y * 96); };
  engine::InjectPointerDown(screen(-2.4f, 3.0f));
  loop.Step(1.0 / 30);
  int frame = 0;
  for (auto _ : state) {
    // Back and forth across the row, one card a frame.
    const int step = frame++ % (2 * kColumns);
    const int column = step < kColumns ? step : 2 * kColumns - 1 - step;
    engine::InjectPointerMove(screen(-2.4f + column * 0.4f, 3.05f));
    loop.Step(1.0 / 30);
  }
  // The drag's last state, to see that it raised cards: those between the first card and the
  // pointer.
  int raised = 0;
  for (const auto& card : first_row->cardlist) raised += card->isShooted;
  state.counters["raised_in_row"] = raised;
  engine::InjectPointerUp(screen(0, 3.0f));
  loop.Step(1.0 / 30);
  state.counters["per_card"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kRows * kColumns,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  world.Shutdown();
  engine::Input::Get().Reset();
}
BENCHMARK(BM_DragAcrossARowOf52Cards)->Unit(benchmark::kMicrosecond);

// Both sheets cut anew each time (the arrays cleared before).
void BM_CreateSpritesFirstTime(benchmark::State& state) {
  auto* factory = MakeFactory();
  for (auto _ : state) {
    factory->ClearSprites();
    factory->CreateSprites();
    benchmark::DoNotOptimize(factory->OldSprites);
  }
  engine::World::Get().Shutdown();
}
BENCHMARK(BM_CreateSpritesFirstTime)->Unit(benchmark::kMicrosecond);

// The same textures again: nothing to cut.
void BM_CreateSpritesRepeat(benchmark::State& state) {
  auto* factory = MakeFactory();
  factory->CreateSprites();
  for (auto _ : state) {
    factory->CreateSprites();
    benchmark::DoNotOptimize(factory->OldSprites);
  }
  engine::World::Get().Shutdown();
}
BENCHMARK(BM_CreateSpritesRepeat)->Unit(benchmark::kNanosecond);

}  // namespace
