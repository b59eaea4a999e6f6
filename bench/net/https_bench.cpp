// HTTPS requests on one loopback TLS server (a certificate from a development authority that
// the process trusts): 100 sequential HTTPSGet against curl's command-line client fetching the
// same 100 locations in one run (both reuse the connection), and 50 concurrent HttpsPostAsyn
// whose callbacks all arrive on the main thread. Counters: requests per second, the ratio of
// ours to curl's, and the wall time of the 50 asynchronous requests.
#include <httplib.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "core/facade.h"
#include "core/loom.h"
#include "engine/loop.h"
#include "engine/scene_object.h"
#include "engine/web/web_trust.h"
#include "engine/world.h"
#include "net/https_manager.h"
#include "tools/halldev/dev_certificates.h"

namespace {

using Clock = std::chrono::steady_clock;

// The loopback server, its certificates and the client side that both benchmarks share. The
// constructor returns only when the server reports that it is running, so a benchmark can send
// requests at once.
struct Setup {
  Setup() {
    // The process id in the name keeps benchmark processes running side by side out of each
    // other's folder.
    folder = std::filesystem::temp_directory_path() / ("https_bench_" + std::to_string(::getpid()));
    authority.authority().Write(folder, "authority");
    const auto [certificate, key] = authority.Issue().Write(folder, "server");
    engine::WebTrust::AddCertificateAuthorities(folder / "authority.pem");
    server = std::make_unique<httplib::SSLServer>(certificate.c_str(), key.c_str());
    server->Get("/a", [](const httplib::Request&, httplib::Response& r) {
      r.set_content("ok", "text/plain");
    });
    server->Post("/a", [](const httplib::Request& q, httplib::Response& r) {
      r.set_content(q.body, "text/plain");
    });
    // Binding comes before the thread starts, so the port the system picked is already known when
    // Url() is first called.
    port = server->bind_to_any_port("127.0.0.1");
    // listen_after_bind blocks until the server is stopped, so it needs a thread of its own.
    thread = std::thread([this] { server->listen_after_bind(); });
    while (!server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    auto* host = engine::SceneObject::Create("GameManager");
    engine::World::Get().KeepAlive(host);
    core::AppFacade::Instance().AddManager<core::Loom>("Loom");
    https = core::AppFacade::Instance().AddManager<net::HTTPSManager>("HTTPSManager");
  }
  // The order matters: stop() makes listen_after_bind return, which lets the join finish, and only
  // then may the server object be destroyed.
  ~Setup() {
    server->stop();
    thread.join();
    std::filesystem::remove_all(folder);
  }
  std::string Url() const { return "https://127.0.0.1:" + std::to_string(port) + "/a"; }

  std::filesystem::path folder;
  halldev::DevelopmentAuthority authority;
  std::unique_ptr<httplib::SSLServer> server;
  std::thread thread;
  int port = 0;
  net::HTTPSManager* https = nullptr;
};

// Built by whichever benchmark runs first and kept until the process exits, so setup stays outside
// the timed loops.
Setup& Shared() {
  static Setup setup;
  return setup;
}

void BM_HttpsGetAgainstCurl(benchmark::State& state) {
  Setup& s = Shared();
  constexpr int kRequests = 100;
  std::string command = "curl -s --cacert " + (s.folder / "authority.pem").string();
  // Repeating the location 100 times in one command lets a single curl process reuse its
  // connection; its start-up is therefore counted once per iteration, not once per request.
  for (int i = 0; i < kRequests; ++i) command += " " + s.Url();
  command += " > /dev/null";
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    int received = 0;
    const auto start = Clock::now();
    for (int i = 0; i < kRequests; ++i)
      s.https->HTTPSGet(s.Url(), [&](const std::string&) { ++received; });
    ours += std::chrono::duration<double>(Clock::now() - start).count();
    // No frame runs between the requests and this check, so it passes only if each HTTPSGet has
    // called back before returning.
    if (received != kRequests) state.SkipWithError("a request failed");
    const auto curl_start = Clock::now();
    if (std::system(command.c_str()) != 0) state.SkipWithError("curl failed");
    theirs += std::chrono::duration<double>(Clock::now() - curl_start).count();
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["ours_per_s"] = kRequests * runs / ours;
  state.counters["curl_per_s"] = kRequests * runs / theirs;
  // Curl's time over ours, which equals our request rate over curl's: 0.5 s for us against 1 s for
  // curl gives 2, so higher is better for us.
  state.counters["ratio"] = theirs / ours;
}
BENCHMARK(BM_HttpsGetAgainstCurl)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ConcurrentPostAsyn(benchmark::State& state) {
  Setup& s = Shared();
  constexpr int kRequests = 50;
  engine::Loop loop(engine::World::Get());
  double wall = 0;
  for (auto _ : state) {
    int received = 0;
    const auto start = Clock::now();
    for (int i = 0; i < kRequests; ++i)
      s.https->HttpsPostAsyn(s.Url(), "n=" + std::to_string(i),
                             [&](const std::string&) { ++received; });
    // Callbacks arrive through the dispatcher, so frames must be stepped here for `received` to
    // grow. The 30-second limit turns a lost callback into a reported error instead of a hang.
    while (received < kRequests && Clock::now() - start < std::chrono::seconds(30)) {
      loop.Step(1.0 / 30);
      // A short pause instead of a real 1/30 s frame, so waiting for the next frame does not
      // dominate the measured time.
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    wall += std::chrono::duration<double>(Clock::now() - start).count();
    if (received != kRequests) state.SkipWithError("not every callback arrived");
  }
  // The mean per iteration in milliseconds: 0.25 s in total over 5 iterations gives 50.
  state.counters["wall_ms"] = 1000 * wall / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ConcurrentPostAsyn)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
