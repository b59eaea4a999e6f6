#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/facade.h"
#include "core/loom.h"
#include "engine/device.h"
#include "engine/loop.h"
#include "engine/scene_object.h"
#include "engine/world.h"
#include "net/multi_network_manager.h"
#include "tools/halldev/game_server.h"

namespace net_test {

using namespace std::chrono_literals;

constexpr auto kPatience =
    std::chrono::seconds(10);  // a bound for what happens at once on loopback

// The manager host with the dispatcher and MultiNetworkManager, halldev's game server on
// loopback, and frames stepped as the application steps them (with a short real pause between
// frames so the server can answer). The network reads as reachable unless a test says otherwise.
// The scene, and with it every connection, goes with the fixture, before the server does.
class ConnectionFixture : public testing::Test {
 protected:
  ~ConnectionFixture() override { engine::World::Get().Shutdown(); }
  ConnectionFixture() {
    engine::Device::Get().set_reachability_override(engine::Reachability::LocalArea);
    host = engine::SceneObject::Create("GameManager");
    engine::World::Get().KeepAlive(host);
    auto& facade = core::AppFacade::Instance();
    facade.AddManager<core::Loom>("Loom");
    multi = facade.AddManager<net::MultiNetworkManager>("MultiNetworkManager");
  }

  // The server replies to each command with the steps its rules give (docs/protocol.md).
  void Serve(const std::string& script, const std::string& address = "127.0.0.1") {
    halldev::GameServer::Options options;
    options.host = address;
    server = std::make_unique<halldev::GameServer>(
        halldev::ReplyScript::Parse(script, "test script"), options);
  }
  // A server whose reply to command (1, 1) is `steps`.
  void ServeReplyTo11(const std::string& steps) {
    Serve(R"({"replies": [{"on": {"main": 1, "sub": 1}, "steps": )" + steps + "}]}");
  }

  void Frame() {
    loop.Step(1.0 / 30);
    std::this_thread::sleep_for(1ms);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // Steps frames until `done` holds, for at most kPatience of real time.
  bool FramesUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      Frame();
    }
    return true;
  }
  // The server records its events on its own thread: wait until it has seen `count` of a kind.
  bool ServerSaw(halldev::ServerEvent::Kind kind, std::size_t count = 1) const {
    return server->WaitFor(
        [&](const std::vector<halldev::ServerEvent>& events) {
          std::size_t seen = 0;
          for (const auto& e : events)
            if (e.kind == kind) ++seen;
          return seen >= count;
        },
        kPatience);
  }
  std::vector<halldev::ServerEvent> ServerEvents(halldev::ServerEvent::Kind kind) const {
    std::vector<halldev::ServerEvent> matching;
    for (auto& e : server->Events())
      if (e.kind == kind) matching.push_back(e);
    return matching;
  }

  engine::ScopedDevice device;
  engine::Loop loop{engine::World::Get()};
  engine::SceneObject* host = nullptr;
  net::MultiNetworkManager* multi = nullptr;
  std::unique_ptr<halldev::GameServer> server;
};

// Faults injected by the server in its reply to command (1, 1), and the script callbacks they
// lead to, in order, after "OnSocketConnectSuccess". Failures of a connected line ask the
// script to reconnect and then report the disconnect.
struct ScriptFault {
  const char* name;
  const char* steps;
  std::vector<std::string> callbacks;
};

inline const std::vector<ScriptFault>& ScriptFaults() {
  static const std::vector<std::string> kFailure = {"OnSocketReconnection", "OnSocketDisConnect"};
  static const std::vector<ScriptFault> faults = {
      {"SplitPacket",
       R"([{"send": {"main": 2, "sub": 2, "body": [{"int": 5}, {"int": 6}]},
          "splitAt": [3, 8, 12]}])",
       {"Receive"}},
      {"LateReply", R"([{"delayMs": 50}, {"send": {"main": 2, "sub": 2}}])", {"Receive"}},
      {"DropBetweenPackets", R"([{"close": true}])", kFailure},
      {"BadCheckCode", R"([{"send": {"main": 2, "sub": 2}, "badCheckCode": true}])", kFailure},
      {"SizeAbove8192", R"([{"send": {"main": 2, "sub": 2}, "packetSize": 9000}])", kFailure},
      {"SizeBelow8", R"([{"send": {"main": 2, "sub": 2}, "packetSize": 4}])", kFailure},
      {"GarbageAfterAPacket",
       R"([{"send": {"main": 2, "sub": 2}}, {"garbage": "0d f0 ff ff 01 02 03 04"}])",
       {"Receive", "OnSocketReconnection", "OnSocketDisConnect"}},
      {"CloseMidHeader", R"([{"send": {"main": 2, "sub": 2}, "cutAt": 3}, {"close": true}])",
       kFailure},
      {"CloseMidBody",
       R"([{"send": {"main": 2, "sub": 2, "body": [{"long": 1}]}, "cutAt": 12},
          {"close": true}])",
       kFailure},
      {"StallMidPacket", R"([{"send": {"main": 2, "sub": 2, "body": [{"long": 1}]}, "cutAt": 10}])",
       kFailure},
  };
  return faults;
}

inline void PrintTo(const ScriptFault& fault, std::ostream* out) {
  *out << fault.name;
}

// A stall in the middle of a packet fails the connection after this long in the tests.
constexpr auto kTestStallTimeout = 300ms;

}  // namespace net_test
