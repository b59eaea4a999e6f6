// Round trips through the whole path on loopback: a Lua module builds a CCmdData and calls
// SendMessage, halldev's game server replies, the fixed-step poll reads the reply, the
// dispatcher delivers it to the module's "Receive" on a later frame, which sends the next
// command. Real Lua host (scripting::LuaManager), real MultiNetworkManager and NetworkBase.
//
// Arguments: the fixed step in ms (20 is the engine's default), the commands in flight (1 is
// ping-pong), and the pacing: 30 = real time at the application's 30 frames per second, 0 =
// frames as fast as the CPU allows, each advancing the clock by exactly one fixed step.
// Counters: commands per second, and the latency from SendMessage to "Receive" (p50, p90, p99,
// max, in ms, measured by the script with the LuaSocket clock).
#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/facade.h"
#include "core/loom.h"
#include "engine/device.h"
#include "engine/loop.h"
#include "engine/scene_object.h"
#include "engine/world.h"
#include "net/multi_network_manager.h"
#include "scripting/bind/lua_api.h"
#include "scripting/bind/stack.h"
#include "scripting/bind/state.h"
#include "scripting/lua_manager.h"
#include "tools/halldev/game_server.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kSecondsPerRun = 4.0;

constexpr const char* kModule = R"(
  Bench = {}
  local gettime = require("socket.core").gettime

  function Bench.Start(port)
    Bench.net = LuaHelper.GetMultiNetManager():CreateNetwork(9)
    return Bench.net:Connect("Bench", "127.0.0.1", port, 5000, false)
  end

  function Bench.Run(window)
    Bench.sent, Bench.received, Bench.sentAt, Bench.latencies = 0, 0, {}, {}
    for _ = 1, window do Bench.SendOne() end
  end

  function Bench.SendOne()
    Bench.sent = Bench.sent + 1
    local cmd = CCmdData.create(CCmdData.STYLE_DEFAULT_FILL)
    cmd:setCmdInfo(1, 1)
    cmd:pushint(Bench.sent)
    cmd:pushstring("round trip", 16)
    Bench.sentAt[Bench.sent] = gettime()
    Bench.net:SendMessage(cmd)
  end

  -- Replies come in the order of the commands.
  function Bench.Receive(cmd)
    Bench.received = Bench.received + 1
    local n = Bench.received
    Bench.latencies[n] = (gettime() - Bench.sentAt[n]) * 1000
    Bench.sentAt[n] = nil
    if cmd:readint() == 1000 and not Bench.stopped then Bench.SendOne() end
  end

  function Bench.Stop() Bench.stopped = true end
  function Bench.Resume() Bench.stopped = false end
)";

// The application's manager host with the Lua host, the dispatcher and the connections,
// connected to a game server that answers every (1, 1) with a (1, 2).
struct Lobby {
  Lobby() {
    engine::Device::Get().set_reachability_override(engine::Reachability::LocalArea);
    auto* host = engine::SceneObject::Create("GameManager");
    engine::World::Get().KeepAlive(host);
    auto& facade = core::AppFacade::Instance();
    facade.AddManager<core::Loom>("Loom");
    lua = facade.AddManager<scripting::LuaManager>("LuaManager");
    facade.AddManager<net::MultiNetworkManager>("MultiNetworkManager");
    server = std::make_unique<halldev::GameServer>(
        halldev::ReplyScript::Parse(R"({"replies": [{"on": {"main": 1, "sub": 1}, "steps": [
            {"send": {"main": 1, "sub": 2, "body": [{"int": 1000}, {"string": "ok", "len": 16}]}}
          ]}]})",
                                    "bench script"),
        halldev::GameServer::Options{});
    lua->state()->Run(kModule, "bench");
    lua->state()->Run("assert(Bench.Start(" + std::to_string(server->Port()) + "))", "bench");
  }

  template <class T>
  T Get(const char* expression) {
    lua_State* L = lua->state()->L();
    lua->state()->Run(std::string("__value = ") + expression, "bench");
    lua_getglobal(L, "__value");
    T value = scripting::bind::Stack<T>::Get(L, -1);
    lua_pop(L, 1);
    return value;
  }

  scripting::LuaManager* lua = nullptr;
  std::unique_ptr<halldev::GameServer> server;
  engine::Loop loop{engine::World::Get()};
};

Lobby& TheLobby() {
  static Lobby* lobby = new Lobby();  // lives for the process: its threads outlast the benchmarks
  return *lobby;
}

double Percentile(std::vector<double> sorted, double p) {
  if (sorted.empty()) return 0;
  const auto index = static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5);
  return sorted[index];
}

void BM_RoundTrip(benchmark::State& state) {
  const double fixedStep = static_cast<double>(state.range(0)) / 1000.0;
  const int window = static_cast<int>(state.range(1));
  const int frameRate = static_cast<int>(state.range(2));
  Lobby& lobby = TheLobby();
  engine::World::Get().clock().set_fixed_delta_time(fixedStep);

  double seconds = 0;
  int completed = 0;
  std::vector<double> latencies;
  for (auto _ : state) {
    lobby.lua->state()->Run("Bench.Resume() Bench.Run(" + std::to_string(window) + ")", "bench");
    const auto start = Clock::now();
    const auto elapsed = [&] {
      return std::chrono::duration<double>(Clock::now() - start).count();
    };
    if (frameRate > 0) {
      lobby.loop.RunRealTime([&] { return frameRate; }, [&] { return elapsed() < kSecondsPerRun; });
    } else {
      while (elapsed() < kSecondsPerRun) lobby.loop.Step(fixedStep);
    }
    seconds += elapsed();
    completed += lobby.Get<int>("Bench.received");
    const auto run = lobby.Get<std::vector<double>>("Bench.latencies");
    latencies.insert(latencies.end(), run.begin(), run.end());
    // Let the commands still in flight come back before the next run.
    lobby.lua->state()->Run("Bench.Stop()", "bench");
    for (int i = 0; i < 200 && lobby.Get<int>("Bench.sent") > lobby.Get<int>("Bench.received");
         ++i) {
      lobby.loop.Step(fixedStep);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  std::sort(latencies.begin(), latencies.end());
  state.counters["cmds_per_s"] = completed / seconds;
  state.counters["p50_ms"] = Percentile(latencies, 0.50);
  state.counters["p90_ms"] = Percentile(latencies, 0.90);
  state.counters["p99_ms"] = Percentile(latencies, 0.99);
  state.counters["max_ms"] = latencies.empty() ? 0 : latencies.back();
}
BENCHMARK(BM_RoundTrip)
    ->ArgNames({"fixed_ms", "in_flight", "fps"})
    ->ArgsProduct({{20, 1}, {1, 16}, {30, 0}})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
