// Content that is damaged on the device although its update finds it current: the start that
// meets the damage sets the space's local file list aside, and the next start checks every file
// by its digest, fetches the damaged one and runs the scripts again. Each start is the hallshell
// program itself, on one data folder, against halldev's update server on loopback.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tools/halldev/update_server.h"
#include "tools/hallpack/hallpack.h"

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::Not;
using testing_support::ReadFile;

enum class Damage { kFlipped, kTruncated, kEmptied };

struct DamageCase {
  const char* name;
  const char* space;
  const char* file;  // relative to the space folder
  Damage damage;
};

class DamagedContentTest : public testing::TestWithParam<DamageCase> {
 protected:
  void SetUp() override {
    dir.Write("src/Lobby/lua/Main.lua", "function Main() Util.Log('Main ran') end\n");
    dir.Write("src/Lobby/lua/Lobby/Lobby.lua", R"(
      GameInstance = { Initialize = function()
        local updater = LuaHelper.GetLuaGameManager()
        updater:Initialize({ OnResourceInited = function(space)
          LuaHelper.GetResManager():Initialize(space, function()
            LuaHelper.GetLuaManager():InitStart(space, function()
              LuaHelper.GetLuaManager():DoFile(space .. '/' .. space)
            end)
          end)
        end })
        updater:CheckExtractResource('Game')
      end }
    )");
    dir.Write("src/Lobby/common/notice.txt", "welcome");
    dir.Write("src/Game/lua/Game/Game.lua", "Util.Log('Game scripts ran')\n");
    dir.Write("src/Game/table/rules.txt", "rules");
    for (const std::string space : {"Lobby", "Game"}) {
      const std::vector<std::string> args = {
          Path("src/" + space), "--version",  "1.0",     "--server",
          Path("server"),       "--platform", "Android", "--quiet"};
      std::ostringstream out, err;
      ASSERT_EQ(hallpack::Run(args, out, err), 0) << err.str();
    }
    server = std::make_unique<halldev::UpdateServer>(dir.path() / "server",
                                                     halldev::UpdateServer::Options{});
  }

  std::string Path(const std::string& relative) const { return (dir.path() / relative).string(); }

  // One start of the program, its frames stepped as fast as they go, stopped (as by a signal)
  // once its log holds `until`. A start that meets the damage keeps running for a moment after
  // it is reported, so that scripts run by anything that follows it would still be seen. A start
  // that never gets there is stopped after half a minute and fails the test. Its log.
  std::string Start(int number, const std::string& until, bool linger = false) {
    const std::string log = Path("start" + std::to_string(number) + ".log");
    const std::vector<std::string> args = {std::string(HALLSHELL_BINARY_DIR) + "/app/hallshell",
                                           "--data",
                                           Path("data"),
                                           "--server",
                                           server->BaseUrl(),
                                           "--platform",
                                           "android",
                                           "--log",
                                           log};
    const pid_t player = Spawn(args);
    EXPECT_GT(player, 0) << "cannot start " << args.front();
    if (player <= 0) return "";
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool reached = false;
    while (!(reached = ReadFile(log).find(until) != std::string::npos) &&
           std::chrono::steady_clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (reached && linger) std::this_thread::sleep_for(std::chrono::milliseconds(500));
    kill(player, SIGTERM);
    int status = 0;
    waitpid(player, &status, 0);
    const std::string text = ReadFile(log);
    EXPECT_TRUE(reached) << "start " << number << " never logged \"" << until << "\":\n" << text;
    return text;
  }

  // Starts the program with its output discarded; its process id, or -1.
  static pid_t Spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
  }

  void Spoil(const fs::path& file, Damage damage) {
    std::string bytes = ReadFile(file);
    switch (damage) {
      case Damage::kFlipped:
        for (size_t i = 40; i < 60 && i < bytes.size(); ++i)
          bytes[i] = static_cast<char>(~bytes[i]);
        break;
      case Damage::kTruncated:
        bytes.resize(bytes.size() / 2);
        break;
      case Damage::kEmptied:
        bytes.clear();
        break;
    }
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  }

  testing_support::TempDir dir;
  std::unique_ptr<halldev::UpdateServer> server;
};

TEST_P(DamagedContentTest, IsFetchedAgainAtTheNextStart) {
  const DamageCase& c = GetParam();
  const std::string space = c.space;
  const std::string ran = space == "Lobby" ? "Main ran" : "Game scripts ran";
  const fs::path damaged = dir.path() / "data/trq" / space / c.file;
  const fs::path published = dir.path() / "server/Android" / space / c.file;
  const std::string list = Path("data/trq/" + space + "/" + space + ".txt");

  const std::string first = Start(1, "Game scripts ran");
  ASSERT_THAT(first, HasSubstr("Main ran"));
  ASSERT_THAT(first, HasSubstr("Game scripts ran"));
  Spoil(damaged, c.damage);

  const std::string second = Start(2, " is set aside as ", /*linger=*/true);
  EXPECT_THAT(second, Not(HasSubstr(ran)));
  EXPECT_THAT(second, HasSubstr("the local file list " + list + " is set aside as " + list +
                                ".damaged, so the next start checks every file of " + space +
                                " by its digest"));
  EXPECT_EQ(ReadFile(list), "");

  const std::string third = Start(3, "Game scripts ran");
  EXPECT_THAT(third, HasSubstr("Main ran"));
  EXPECT_THAT(third, HasSubstr("Game scripts ran"));
  EXPECT_EQ(ReadFile(damaged), ReadFile(published));
  EXPECT_EQ(ReadFile(list), ReadFile(dir.path() / "server/Android" / space / (space + ".txt")));
  // Only the damaged file was fetched: every other file matched its digest.
  const std::string location = server->BaseUrl() + "/Android/" + space + "/";
  size_t fetches = 0;
  for (size_t at = third.find(location); at != std::string::npos; at = third.find(location, at + 1))
    ++fetches;
  EXPECT_EQ(fetches, 1u) << third;
  EXPECT_THAT(third, HasSubstr(location + c.file + "?v="));
}

INSTANTIATE_TEST_SUITE_P(
    Damages, DamagedContentTest,
    testing::Values(
        DamageCase{"lobby_script_bundle", "Lobby", "lua/lua.bundle", Damage::kFlipped},
        DamageCase{"lobby_manifest", "Lobby", "Lobby.bundle", Damage::kTruncated},
        DamageCase{"lobby_bundle_list", "Lobby", "lobby_config.bundle", Damage::kEmptied},
        DamageCase{"game_script_bundle", "Game", "lua/lua_game.bundle", Damage::kFlipped},
        DamageCase{"game_manifest", "Game", "Game.bundle", Damage::kTruncated},
        DamageCase{"game_bundle_list", "Game", "game_config.bundle", Damage::kEmptied}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
