// Start-up with current content: the demo lobby already installed and current in the data path,
// halldev's servers on loopback, the player stepped as fast as the CPU allows (frames run back
// to back while the configuration and file list requests are under way, so the frame count says
// how many frames the start spanned at that pace). Counters: frames and wall time from the first
// scene to "GameInstance"."Initialize", and the peak memory of the process after the lobby has
// idled for 1,000 more frames. One start per process (the engine's world lives once), so the
// benchmark runs a single iteration.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <sstream>

#include "app/first_scene.h"
#include "app/player.h"
#include "engine/log.h"
#include "engine/loop.h"
#include "engine/world.h"
#include "tests/support/temp_dir.h"
#include "tools/halldev/game_server.h"
#include "tools/halldev/reply_script.h"
#include "tools/halldev/update_server.h"
#include "tools/hallpack/hallpack.h"

namespace fs = std::filesystem;

namespace {

const fs::path kDemo = fs::path(HALLSHELL_SOURCE_DIR) / "demo";

void Pack(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  if (hallpack::Run(args, out, err) != 0) throw std::runtime_error(err.str());
}

void BM_StartUpWithCurrentContent(benchmark::State& state) {
  testing_support::TempDir dir;
  const auto path = [&](const char* relative) { return (dir.path() / relative).string(); };
  Pack({(kDemo / "Lobby").string(), "--version", "1.0", "--shipped", path("shipped"), "--package",
        path("hall.apk"), "--quiet"});
  Pack({(kDemo / "Lobby").string(), "--version", "1.0", "--server", path("server"), "--quiet"});
  // Current content: the data path holds exactly what the server has.
  fs::create_directories(dir.path() / "data/trq");
  fs::copy(dir.path() / "server/Android/Lobby", dir.path() / "data/trq/Lobby",
           fs::copy_options::recursive);

  halldev::GameServer game(halldev::ReplyScript::LoadFile((kDemo / "game-server.json").string()),
                           {});
  halldev::UpdateServer::Options update_options;
  update_options.loader = "127.0.0.1:" + std::to_string(game.Port());
  halldev::UpdateServer update(dir.path() / "server", update_options);

  app::PlayerOptions options;
  options.platform = engine::Platform::Android;
  options.data_folder = path("data");
  options.shipped_content_folder = path("hall.apk");
  options.update_server = update.BaseUrl();
  app::ConfigurePlayer(options);

  engine::ScopedLogCapture log;
  engine::Loop loop(engine::World::Get());
  int64_t frames = 0;
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    engine::World::Get().LoadScene(0, [] { app::BuildFirstScene(); });
    while (!log->Contains("GameInstance.Initialize") && frames < 1'000'000) {
      loop.Step(1.0 / 30);
      ++frames;
    }
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (int i = 0; i < 1000; ++i) loop.Step(1.0 / 30);
  }
  if (!log->Contains("GameInstance.Initialize")) state.SkipWithError("the lobby never started");
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["frames_to_initialize"] = static_cast<double>(frames);
  state.counters["ms_to_initialize"] = seconds * 1000;
  state.counters["peak_rss_MiB"] = usage.ru_maxrss / 1024.0;
  engine::World::Get().Shutdown();
}
BENCHMARK(BM_StartUpWithCurrentContent)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
