/*
 * Follows the application from start-up to the destruction of its game manager. The fixture
 * registers a fake Lua host, composes the shell and adds the main component, after which tests
 * look at the manager table, device settings, captured log and the fake's journal. Log captures
 * are opened before the step whose output they check. The rendezvous cases then call the game
 * manager directly and compare the whole journal.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/game_manager.h"
#include "core/loom.h"
#include "core/startup_command.h"
#include "engine/log.h"
#include "tests/core/app_fixture.h"

using core::AppFacade;
using core::GameManager;
using core_test::AppFixture;

namespace {

// The order is part of the contract, since start-up creates the managers in registry order; a new
// manager has to be added here at its exact position.
TEST(ManagerRegistryTest, FourteenManagersInStartUpOrder) {
  std::vector<std::string> names;
  for (auto& entry : core::ManagerRegistry()) names.push_back(entry.name);
  EXPECT_THAT(names, testing::ElementsAre("Loom", "PlatformMessageManager", "LuaManager",
                                          "PanelManager", "SoundManager", "TimeManager",
                                          "MultiNetworkManager", "ResourceManager", "ThreadManager",
                                          "ObjectPoolManager", "LuaGameManager", "GameManager",
                                          "PlatformManager", "HTTPSManager"));
}

TEST(ManagerRegistryTest, CreatorsAreSuppliedOnlyUnderRegistryNames) {
  EXPECT_THROW(core::SupplyManagerCreator("TimerManager", nullptr), std::invalid_argument)
      << "the timer manager is registered as TimeManager";
}

using StartUpTest = AppFixture;

TEST_F(StartUpTest, ManagersAreCreatedOnTheHostInRegistryOrderAndStartUpHappensOnce) {
  engine::ScopedLogCapture log;
  StartApp();
  std::vector<std::string> created;
  // The prefix "manager " and the suffix " created" take 8 characters each, hence 16 in total.
  // "manager Loom created" has 20 characters, which leaves the 4 of "Loom".
  for (auto& line : log->Lines())
    if (line.text.rfind("manager ", 0) == 0 && line.text.find(" created") != std::string::npos)
      created.push_back(line.text.substr(8, line.text.size() - 16));
  std::vector<std::string> expected;
  // Entries without a creator produce no log line. LuaManager is left out because the fixture has
  // already put its fake under that name, and a taken name creates nothing.
  for (auto& entry : core::ManagerRegistry())
    if (entry.create && entry.name != "LuaManager") expected.push_back(entry.name);
  EXPECT_EQ(created, expected);
  EXPECT_EQ(AppFacade::Instance().GetManager<GameManager>("GameManager")->scene_object(), host);
  EXPECT_NE(core::Loom::Current(), nullptr);

  // The StartUp command is no longer registered once start-up is done, and the unchanged component
  // count shows that a second call adds no managers.
  EXPECT_FALSE(AppFacade::Instance().HasCommand("StartUp"));
  const size_t components = host->components().size();
  AppFacade::Instance().StartUp();
  EXPECT_EQ(host->components().size(), components) << "a later StartUp has no effect";
}

TEST_F(StartUpTest, ManagerTableKeepsTheFirstEntryAndChecksTypes) {
  StartApp();
  auto& facade = AppFacade::Instance();
  auto* loom = facade.GetManager<core::Loom>("Loom");
  EXPECT_EQ(facade.AddManager<core::Loom>("Loom"), loom) << "a taken name creates nothing";
  // Adding an existing object under a taken name is ignored as well. A lookup with the wrong type
  // throws, whereas an unknown name gives null.
  facade.AddManager("Loom", lua);
  EXPECT_EQ(facade.GetManager<core::Loom>("Loom"), loom);
  EXPECT_THROW(facade.GetManager<GameManager>("Loom"), std::logic_error);
  EXPECT_EQ(facade.GetManager<core::Manager>("NetworkManager"), nullptr);
}

TEST_F(StartUpTest, GameManagerCreationFixesFrameRateSleepAndPersistence) {
  StartApp(engine::Reachability::LocalArea);
  EXPECT_EQ(engine::Device::Get().target_frame_rate(), 30);
  EXPECT_TRUE(engine::Device::Get().never_sleep());
  EXPECT_TRUE(engine::World::Get().IsKeptAlive(host));
  EXPECT_TRUE(GameManager::isNetwork);
}

TEST_F(StartUpTest, NoNetworkAtStartLogsAndStartsNoContentFlow) {
  engine::ScopedLogCapture log;
  StartApp(engine::Reachability::NotReachable);
  EXPECT_FALSE(GameManager::isNetwork);
  EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "网络不可用状态"));
  EXPECT_FALSE(GameManager::flag) << "the content flow never reached the rendezvous";
}

// One row per number of OnInitialize calls, with the complete journal expected afterwards.
struct RendezvousCase {
  const char* name;
  int calls;
  std::vector<std::string> expected;
};

std::ostream& operator<<(std::ostream& out, const RendezvousCase& c) {
  return out << c.name;
}

class RendezvousTest : public AppFixture, public testing::WithParamInterface<RendezvousCase> {};

TEST_P(RendezvousTest, TheSecondCallStartsTheSpaceAndEveryLaterCallStartsItAgain) {
  StartApp();
  // The fake journals only functions that are defined, so without this entry the "call
  // GameInstance.Initialize" line would be missing from every start.
  lua->functions["GameInstance.Initialize"] = [](auto&) { return core::ScriptValues{}; };
  auto* game = AppFacade::Instance().GetManager<GameManager>("GameManager");
  // With no network the content flow never arrives by itself, so all arrivals come from this loop.
  // One call leaves the journal empty, two give one start of three entries, and three give two
  // starts.
  for (int i = 0; i < GetParam().calls; ++i) game->OnInitialize("Lobby");
  EXPECT_EQ(lua->journal, GetParam().expected);
  EXPECT_EQ(GameManager::initialize, GetParam().calls >= 2);
}

const std::vector<std::string> kOneStart = {"start Lobby", "run Lobby/Lobby",
                                            "call GameInstance.Initialize"};

INSTANTIATE_TEST_SUITE_P(Calls, RendezvousTest,
                         testing::Values(RendezvousCase{"first_caller_only_arrives", 1, {}},
                                         RendezvousCase{"second_caller_starts", 2, kOneStart},
                                         RendezvousCase{"third_caller_starts_again", 3,
                                                        [] {
                                                          // Two complete starts back to back, six entries,
                                                          // because the third call does not wait for another
                                                          // partner.
                                                          auto twice = kOneStart;
                                                          twice.insert(twice.end(),
                                                                       kOneStart.begin(),
                                                                       kOneStart.end());
                                                          return twice;
                                                        }()}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartUpTest, EveryFrameCallsInitGameUpdateOnceDefined) {
  StartApp();
  Frame();
  EXPECT_TRUE(lua->journal.empty()) << "an undefined function is skipped";
  // Defining the function after start-up is enough: it is looked up by name on each frame, so two
  // frames give two updates.
  int updates = 0;
  lua->functions["InitGame.update"] = [&](auto&) {
    ++updates;
    return core::ScriptValues{};
  };
  Frame();
  Frame();
  EXPECT_EQ(updates, 2);
}

TEST_F(StartUpTest, DestroyingTheGameManagerClosesTheLuaHostAndSaysSo) {
  StartApp();
  engine::ScopedLogCapture log;
  engine::World::Get().Destroy(AppFacade::Instance().GetManager<GameManager>("GameManager"));
  // The outcome is checked after a frame has passed. Only the game manager component is destroyed,
  // not its host object, so the fake's journal can still be read.
  Frame();
  EXPECT_THAT(lua->journal, testing::Contains("close"));
  EXPECT_TRUE(log->Contains(engine::LogLevel::Info, "~GameManager was destroyed"));
}

}  // namespace
