// Queue-and-run throughput of the main-thread dispatcher: 1,000,000 actions posted from 4 threads
// and run on the main thread, against the same work through a plain mutex-guarded vector.
// The counter "ratio_to_plain" is Loom's time over the plain queue's time (target: at most 1.5).
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "core/loom.h"
#include "engine/loop.h"
#include "engine/world.h"

namespace {

constexpr int kThreads = 4;
// Has to be a multiple of kThreads: each producer posts 1,000,000 / 4 = 250,000 actions, and a
// remainder would never be posted, leaving the drain loop waiting forever.
constexpr int kActions = 1'000'000;

// Times posting and running together, since the calling thread drains while the producers are
// still posting. The drained actions themselves raise `counter`, on the calling thread, so a plain
// integer is enough.
template <class Post, class Drain>
double TimeQueueAndRun(Post post, Drain drain, const int64_t& counter) {
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> producers;
  for (int t = 0; t < kThreads; ++t)
    producers.emplace_back([&] {
      for (int i = 0; i < kActions / kThreads; ++i) post();
    });
  while (counter < kActions) drain();
  // Every action has run by now, so the producers have nothing left to post and the join adds
  // little to the time.
  for (auto& p : producers) p.join();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_LoomQueueAndRun(benchmark::State& state) {
  // Static, so that calling this function again does not add a second Loom.
  static core::Loom* loom = engine::SceneObject::Create("GameManager")->AddComponent<core::Loom>();
  engine::Loop loop(engine::World::Get());
  double loom_seconds = 0, plain_seconds = 0;
  for (auto _ : state) {
    int64_t ran = 0;
    loom_seconds += TimeQueueAndRun([&] { core::Loom::QueueOnMainThread([&ran] { ++ran; }); },
                                    [&] { loop.Step(1.0 / 30); }, ran);

    int64_t plain_ran = 0;
    std::mutex mutex;
    std::vector<std::function<void()>> queue, batch;
    plain_seconds += TimeQueueAndRun(
        [&] {
          std::lock_guard lock(mutex);
          queue.push_back([&plain_ran] { ++plain_ran; });
        },
        [&] {
          {
            std::lock_guard lock(mutex);
            // Drops the actions already run; without this the swap would hand them back to the
            // queue to run again. The swap keeps the lock short, and the batch then runs outside
            // it while producers go on posting.
            batch.clear();
            batch.swap(queue);
          }
          for (auto& action : batch) action();
        },
        plain_ran);
  }
  (void)loom;
  state.counters["actions_per_s"] =
      benchmark::Counter(static_cast<double>(kActions) * state.iterations() / loom_seconds);
  state.counters["ratio_to_plain"] = loom_seconds / plain_seconds;
}
BENCHMARK(BM_LoomQueueAndRun)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
