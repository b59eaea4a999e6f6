// One frame of the loop with 1,000 behaviours that do nothing: the counter "s_per_behaviour"
// is the cost of a frame divided by the number of behaviours.
#include <benchmark/benchmark.h>

#include "engine/loop.h"
#include "engine/world.h"

namespace {

class Idle : public engine::Behaviour {
 protected:
  void OnFrame() override {}
};

void BM_FrameWithIdleBehaviours(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  auto& world = engine::World::Get();
  for (int i = 0; i < count; ++i) engine::SceneObject::Create("idle")->AddComponent<Idle>();
  engine::Loop loop(world);
  loop.Step(1.0 / 30);  // first-frame hooks out of the way
  for (auto _ : state) loop.Step(1.0 / 30);
  // Seconds per behaviour per frame (printed with an SI prefix, e.g. "12n" is 12 ns).
  state.counters["s_per_behaviour"] =
      benchmark::Counter(static_cast<double>(count) * state.iterations(),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  world.Shutdown();
}
BENCHMARK(BM_FrameWithIdleBehaviours)->Arg(1000);

}  // namespace
