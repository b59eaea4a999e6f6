// 1,000 local-move tweens on 1,000 objects advanced for one frame: the counter "s_per_tween" is
// the cost of the advance divided by the number of tweens.
#include <benchmark/benchmark.h>

#include "engine/tween/tweens.h"
#include "engine/world.h"

namespace {

void BM_AdvanceTweens(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  auto& world = engine::World::Get();
  auto& tweens = engine::Tweens::Get();
  for (int i = 0; i < count; ++i) {
    auto& target = engine::SceneObject::Create("moving")->transform();
    // Long enough that no tween ends while the benchmark runs.
    tweens.LocalMove(target, {10.0f, static_cast<float>(i), 0.0f}, 1e12);
  }
  for (auto _ : state) tweens.Advance(1.0 / 30);
  state.counters["s_per_tween"] =
      benchmark::Counter(static_cast<double>(count) * state.iterations(),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  tweens.Clear();
  world.Shutdown();
}
BENCHMARK(BM_AdvanceTweens)->Arg(1000);

}  // namespace
