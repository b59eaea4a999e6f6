// The start rendezvous with the real Lua host and loose scripts: the lobby's Main.lua, then
// Lobby/Lobby and "GameInstance"."Initialize", exactly once per rendezvous.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/composition.h"
#include "core/game_manager.h"
#include "core/main_entry.h"
#include "engine/device.h"
#include "tests/scripting/host_fixture.h"

namespace {

class RendezvousTest : public scripting_test::HostFixture {
 protected:
  void StartApp() {
    core::AppConst::LuaBundleMode = false;
    // No network: the content flow does not start, so the test makes the rendezvous calls.
    engine::Device::Get().set_reachability_override(engine::Reachability::NotReachable);
    Script("Base/Main.lua", R"(
      journal = { 'Main.lua' }
      function Main() journal[#journal + 1] = 'Main' end
      GameInstance = { Initialize = function() journal[#journal + 1] = 'Initialize' end })");
    Script("Lobby/Lobby/Lobby.lua", "journal[#journal + 1] = 'Lobby/Lobby'");
    auto* manager_host = engine::SceneObject::Create(core::AppFacade::kManagerHostName);
    app::ComposeShell();
    manager_host->AddComponent<core::Main>();
    lua = core::AppFacade::Instance().GetManager<scripting::LuaManager>("LuaManager");
    game = core::AppFacade::Instance().GetManager<core::GameManager>("GameManager");
  }
  std::string Journal() {
    return Eval<std::string>("journal and table.concat(journal, ',') or ''");
  }
  core::GameManager* game = nullptr;
};

// calls is the running total since StartApp, not the number to add for this row.
struct RendezvousCase {
  int calls;
  const char* journal;
};

TEST_F(RendezvousTest, TheLobbyStartsOnTheSecondCallAndEveryLaterCallStartsItsSpaceAgain) {
  const RendezvousCase cases[] = {
      {1, ""},
      {2, "Main.lua,Main,Lobby/Lobby,Initialize"},
      {3, "Main.lua,Main,Lobby/Lobby,Initialize,Lobby/Lobby,Initialize"},
  };
  StartApp();
  ASSERT_NE(lua, nullptr);
  ASSERT_NE(game, nullptr);
  int made = 0;
  for (const RendezvousCase& c : cases) {
    // made carries over between rows, so the row for 3 calls adds just one to the 2 already made.
    while (made < c.calls) {
      game->OnInitialize("Lobby");
      ++made;
      Frame();
    }
    EXPECT_EQ(Journal(), c.journal) << c.calls << " calls";
  }
}

TEST_F(RendezvousTest, TheGameManagerCallsInitGameUpdateEveryFrameOnceDefined) {
  StartApp();
  // These frames pass while InitGame is still undefined. The count of 3 below therefore comes from
  // the three frames after the definition.
  Frames(2);
  Run("InitGame = { update = function() updates = (updates or 0) + 1 end }");
  Frames(3);
  EXPECT_EQ(Eval<int>("updates"), 3);
}

}  // namespace
