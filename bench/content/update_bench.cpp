// The content update's two costs, each against the standard tool in the same run:
// - the digest pass over a space of 2,000 current files (1 KiB to 1 MiB, sizes spread evenly on a
//   log scale) against `md5sum` over the same files; "ratio_to_md5sum" is our time over md5sum's
//   (target: at most 1.2);
// - one 64 MiB download from the loopback content server into the space, with the digest
//   checked, against `curl -o`; "ratio_to_curl" is our throughput over curl's (target: at least
//   0.8), and "rss_growth_mib" the most the process grew while downloading (flat: a few MiB);
// - the whole update of a lobby whose 2,000 (or 5,000) files of 1 KiB have all changed, from the
//   list fetch to "UpdateMessage" 4, with frames in real time at the player's 30 a second,
//   against `curl --parallel` fetching the same locations with as many transfers in flight
//   (UpdateSettings::downloads_in_flight) from the same server, which keeps connections open;
//   "ratio_to_curl" is our wall time over curl's (target: at most 2).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "content/content_flow.h"
#include "content/file_list.h"
#include "content/space_locations.h"
#include "content/thread_manager.h"
#include "content/update_rules.h"
#include "content/update_settings.h"
#include "core/app_const.h"
#include "core/controller.h"
#include "core/facade.h"
#include "core/loom.h"
#include "core/message.h"
#include "engine/bundle/content_hash.h"
#include "engine/log.h"
#include "engine/loop.h"
#include "engine/paths.h"
#include "engine/scene_object.h"
#include "engine/web/web_request.h"
#include "engine/world.h"
#include "tests/support/content_server.h"
#include "tests/support/content_tree.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// Runs a program with its output thrown away; throws when it fails.
void RunTool(std::vector<std::string> args) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
    throw std::runtime_error("cannot start " + args[0]);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(args[0] + " failed");
}

std::string RandomBytes(std::mt19937& random, size_t size) {
  std::string bytes(size, '\0');
  for (auto& byte : bytes) byte = static_cast<char>(random());
  return bytes;
}

// A lobby of 2,000 current files in a data path, and its file list with a newer version, so
// that the update checks every file.
struct CurrentSpace {
  CurrentSpace() {
    engine::Paths::Get().set_persistent_folder(temp.str());
    std::mt19937 random(7);
    std::uniform_real_distribution<double> log_size(std::log(1024.0), std::log(1024.0 * 1024));
    testing_support::SpaceContent space("Lobby", "2");
    for (int i = 0; i < 2000; ++i) {
      const auto size = static_cast<size_t>(std::exp(log_size(random)));
      space.Add("b" + std::to_string(i % 40) + "/" + std::to_string(i) + ".bundle",
                RandomBytes(random, size));
      bytes += size;
    }
    space.WriteTo(temp.path() / "trq/Lobby");
    for (const auto& file : space.files())
      paths.push_back((temp.path() / "trq/Lobby" / file.name).string());
    list = content::ParseFileList(space.ListText(), "Lobby.txt");
  }

  testing_support::TempDir temp;
  std::vector<std::string> paths;
  content::FileList list;
  uint64_t bytes = 0;
};

void BM_DigestPassAgainstMd5sum(benchmark::State& state) {
  static CurrentSpace space;
  const content::DigestRules rules;
  const content::SpaceRun run{"Lobby", content::SpaceFolders("Lobby"),
                              content::ServerLayout("http://127.0.0.1:1", "Android", "0"),
                              space.list, std::nullopt};
  std::vector<std::string> md5sum = {"md5sum"};
  md5sum.insert(md5sum.end(), space.paths.begin(), space.paths.end());
  rules.Select(run);  // both passes then read from the page cache
  RunTool(md5sum);
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    const content::FetchPlan plan = rules.Select(run);
    const double pass = Seconds(start);
    if (!plan.items.empty()) state.SkipWithError("a current file was found stale");
    start = Clock::now();
    RunTool(md5sum);
    theirs += Seconds(start);
    ours += pass;
    state.SetIterationTime(pass);
  }
  state.counters["files"] = static_cast<double>(space.paths.size());
  state.counters["MiB"] = static_cast<double>(space.bytes) / (1 << 20);
  state.counters["md5sum_s"] = theirs / static_cast<double>(state.iterations());
  state.counters["ratio_to_md5sum"] = ours / theirs;
}
BENCHMARK(BM_DigestPassAgainstMd5sum)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// The resident size of this process in bytes.
uint64_t ResidentBytes() {
  std::ifstream status("/proc/self/statm");
  uint64_t pages = 0, resident = 0;
  status >> pages >> resident;
  return resident * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

void BM_DownloadAgainstCurl(benchmark::State& state) {
  constexpr size_t kSize = 64u << 20;
  static testing_support::TempDir temp;
  static const std::string digest = [] {
    std::mt19937 random(3);
    const std::string body = RandomBytes(random, kSize);
    temp.Write("www/Android/Lobby/big.bundle", body);
    return engine::Md5Hex(body);
  }();
  testing_support::ContentServer server(temp.path() / "www");
  const std::string url = server.base_url() + "/Android/Lobby/big.bundle?v=1";
  const fs::path ours_file = temp.path() / "ours.bundle";
  const std::string curl_file = (temp.path() / "curl.bundle").string();

  double ours = 0, theirs = 0;
  uint64_t growth = 0;
  for (auto _ : state) {
    RunTool({"curl", "-s", "-f", "-o", curl_file, url});  // warms the server side too
    auto start = Clock::now();
    RunTool({"curl", "-s", "-f", "-o", curl_file, url});
    theirs += Seconds(start);

    const uint64_t before = ResidentBytes();
    std::atomic<bool> done{false};
    std::atomic<uint64_t> peak{before};
    std::thread sampler([&] {
      while (!done) {
        const uint64_t now = ResidentBytes();
        if (now > peak) peak = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
    engine::WebRequestOptions options;
    options.download_to = ours_file;
    options.expected_md5 = digest;
    start = Clock::now();
    auto request = engine::WebRequest::Get(url, options);
    while (!request->done()) std::this_thread::sleep_for(std::chrono::microseconds(100));
    const double took = Seconds(start);
    done = true;
    sampler.join();
    if (!request->error().empty()) state.SkipWithError(request->error().c_str());
    ours += took;
    growth = std::max(growth, peak - before);
    state.SetIterationTime(took);
  }
  const double mib = static_cast<double>(kSize) / (1 << 20);
  state.counters["MiB_per_s"] = mib * static_cast<double>(state.iterations()) / ours;
  state.counters["curl_MiB_per_s"] = mib * static_cast<double>(state.iterations()) / theirs;
  state.counters["ratio_to_curl"] = theirs / ours;
  state.counters["rss_growth_mib"] = static_cast<double>(growth) / (1 << 20);
}
BENCHMARK(BM_DownloadAgainstCurl)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

class Runner : public engine::Behaviour {};

constexpr double kFrameSeconds = 1.0 / 30;

// The pieces of the running application an update needs (the manager host with the dispatcher
// and the file worker, a frame loop), made once per process, and the lobby's update on them.
class UpdateHost : public core::IView {
 public:
  explicit UpdateHost(const fs::path& data) {
    engine::Paths::Get().set_persistent_folder(data.string());
    core::AppConst::UpdateMode = true;
    auto* host = engine::SceneObject::Create(core::AppFacade::kManagerHostName);
    core::AppFacade::Instance().AddManager<core::Loom>("Loom");
    core::AppFacade::Instance().AddManager<content::ThreadManager>("ThreadManager");
    runner_ = host->AddComponent<Runner>();
    flow_ = std::make_unique<content::ContentFlow>(
        *runner_, std::make_unique<content::DigestRules>(), [](const std::string&) {});
    core::Controller::Instance().RegisterViewCommand(this, {core::NotiConst::UPDATE_MESSAGE});
  }

  // Updates the lobby from `server`, running frames at the player's 30 a second until the run
  // ends; its last status.
  std::string Update(const std::string& server) {
    core::AppConst::WebUrl = server;
    last_status_.clear();
    flow_->OnUpdateResource("Lobby");
    auto next_frame = Clock::now();
    while (last_status_ != "5" && last_status_.rfind("4,", 0) != 0) {
      loop_.Step(kFrameSeconds);
      next_frame +=
          std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kFrameSeconds));
      std::this_thread::sleep_until(next_frame);
    }
    return last_status_;
  }

  void OnMessage(const core::IMessage& message) override {
    last_status_ = core::BodyText(message.Body());
  }

 private:
  engine::Loop loop_{engine::World::Get()};
  Runner* runner_ = nullptr;
  std::unique_ptr<content::ContentFlow> flow_;
  std::string last_status_;
};

void BM_ChangedFilesAgainstCurlParallel(benchmark::State& state) {
  const int files = static_cast<int>(state.range(0));
  static testing_support::TempDir temp;
  static UpdateHost host(temp.path() / "device");
  engine::ScopedLogCapture quiet;  // one line per file would flood the output
  const fs::path space = temp.path() / "device/trq/Lobby";
  const fs::path www = temp.path() / ("www" + std::to_string(files));
  testing_support::SpaceContent old_space("Lobby", "1");
  testing_support::SpaceContent new_space("Lobby", "2");
  std::mt19937 random(11);
  for (int i = 0; i < files; ++i) {
    const std::string name = "b" + std::to_string(i % 50) + "/" + std::to_string(i) + ".bundle";
    old_space.Add(name, RandomBytes(random, 1024));
    new_space.Add(name, RandomBytes(random, 1024));
  }
  new_space.Publish(www);
  testing_support::ContentServer server(www, 1000);

  // curl's part: the same locations into a folder of its own, as many in flight as ours.
  const fs::path curl_out = temp.path() / "curl";
  const fs::path config = temp.path() / "curl.cfg";
  {
    std::ofstream out(config);
    for (const auto& file : new_space.files())
      out << "url = \"" << server.base_url() << "/Android/Lobby/" << file.name << "?v=1\"\n"
          << "output = \"" << (curl_out / file.name).string() << "\"\n";
  }
  const std::vector<std::string> curl = {
      "curl",
      "--parallel",
      "--parallel-max",
      std::to_string(content::UpdateSettings::downloads_in_flight),
      "--create-dirs",
      "-s",
      "-f",
      "-K",
      config.string()};

  double ours = 0, theirs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(space);
    old_space.WriteTo(space);
    fs::remove_all(curl_out);
    state.ResumeTiming();

    auto start = Clock::now();
    const std::string status = host.Update(server.base_url());
    const double took = Seconds(start);
    if (status != "4," + std::to_string(files) + "," + std::to_string(files))
      state.SkipWithError(("the update ended in " + status).c_str());
    start = Clock::now();
    RunTool(curl);
    theirs += Seconds(start);
    ours += took;
    state.SetIterationTime(took);
  }
  state.counters["files"] = files;
  state.counters["in_flight"] = content::UpdateSettings::downloads_in_flight;
  state.counters["files_per_s"] = files * static_cast<double>(state.iterations()) / ours;
  state.counters["curl_s"] = theirs / static_cast<double>(state.iterations());
  state.counters["ratio_to_curl"] = ours / theirs;
}
BENCHMARK(BM_ChangedFilesAgainstCurlParallel)
    ->Arg(2000)
    ->Arg(5000)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
