// The player's input files: what they may say, the errors that stop the player before anything
// runs, and a run of the real player driven by one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <cstdio>
#include <filesystem>

#include "app/input_script.h"
#include "app/options.h"
#include "app/player.h"
#include "engine/bundle/texture_asset.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/loop.h"
#include "engine/world.h"
#include "tests/support/temp_dir.h"

using app::ParseInputScript;
using engine::InputEvent;
using Kind = engine::InputEvent::Kind;
using testing::HasSubstr;

namespace {

std::string Describe(const app::TimedInput& timed) {
  static const char* const kKinds[] = {"press",    "move",   "release", "tap",        "scroll",
                                       "key_down", "key_up", "text",    "composition"};
  const InputEvent& e = timed.event;
  std::string out = std::to_string(timed.at).substr(0, 4) + " " + kKinds[static_cast<int>(e.kind)];
  switch (e.kind) {
    case Kind::Scroll:
      return out + " " + std::to_string(int(e.delta.x)) + "," + std::to_string(int(e.delta.y));
    case Kind::KeyDown:
    case Kind::KeyUp:
      return out + " " + std::string(engine::KeyName(e.key));
    case Kind::Text:
      return out + " " + e.text;
    case Kind::Composition:
      return out + " " + e.text + "@" + std::to_string(e.cursor);
    default:
      return out + " " + std::to_string(int(e.position.x)) + "," +
             std::to_string(int(e.position.y));
  }
}

TEST(InputScriptTest, EveryEventIsReadInTheOrderOfItsTime) {
  const auto events = ParseInputScript(R"([
      {"at": 2, "text": "你好"},
      {"at": 0.5, "tap": [10, 20]},
      {"at": 1, "press": [1, 2]}, {"at": 1, "move": [3.5, 4]}, {"at": 1, "release": [5, 6]},
      {"at": 1.5, "scroll": [0, -3]},
      {"at": 1.5, "key": "Enter"},
      {"at": 1.5, "key_down": "Escape"}, {"at": 1.75, "key_up": "Escape"},
      {"at": 2, "composition": "ni", "cursor": 1}, {"at": 2, "composition": ""}
    ])",
                                       "in.json");
  std::vector<std::string> seen;
  for (const auto& e : events) seen.push_back(Describe(e));
  EXPECT_THAT(
      seen, testing::ElementsAre("0.50 tap 10,20", "1.00 press 1,2", "1.00 move 3,4",
                                 "1.00 release 5,6", "1.50 scroll 0,-3", "1.50 key_down Enter",
                                 "1.50 key_up Enter", "1.50 key_down Escape", "1.75 key_up Escape",
                                 "2.00 text 你好", "2.00 composition ni@1", "2.00 composition @0"));
  EXPECT_TRUE(ParseInputScript("[]", "empty.json").empty());
}

struct BadCase {
  const char* text;
  const char* error;
};

class BadInputScriptTest : public testing::TestWithParam<BadCase> {};

TEST_P(BadInputScriptTest, TheErrorNamesTheFileAndTheEntry) {
  try {
    ParseInputScript(GetParam().text, "in.json");
    ADD_FAILURE() << "accepted";
  } catch (const app::InputScriptError& e) {
    EXPECT_THAT(e.what(), HasSubstr(GetParam().error));
    EXPECT_THAT(e.what(), testing::StartsWith("in.json: "));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadInputScriptTest,
    testing::Values(
        BadCase{"[{\"at\": 1, \"tap\": [1, 2]}", "in.json: not JSON"},
        BadCase{"{\"at\": 1}", "in.json: not a JSON list of events"},
        BadCase{"[{\"at\": 8E888888888888888, \"tap\": [1, 2]}]", "in.json: not JSON"},
        BadCase{"[{\"at\": 0, \"tap\": [1, 2]}, 5]", "entry 2 5: not an object"},
        BadCase{"[{\"tap\": [1, 2]}]", "entry 1 {\"tap\":[1,2]}: \"at\" needs the time"},
        BadCase{"[{\"at\": \"1\", \"tap\": [1, 2]}]", "\"at\" needs the time in seconds"},
        BadCase{"[{\"at\": -1, \"tap\": [1, 2]}]", "\"at\" needs a time of 0 seconds or more"},
        BadCase{"[{\"at\": 1, \"swipe\": [1, 2]}]", "unknown event \"swipe\""},
        BadCase{"[{\"at\": 1, \"tap\": [1]}]", "\"tap\" needs [x, y], two numbers"},
        BadCase{"[{\"at\": 1, \"press\": \"here\"}]", "\"press\" needs [x, y], two numbers"},
        BadCase{"[{\"at\": 1, \"move\": [1, null]}]", "\"move\" needs [x, y], two numbers"},
        BadCase{"[{\"at\": 1}]", "entry 1 {\"at\":1}: no event"},
        BadCase{"[{\"at\": 1, \"tap\": [1, 2], \"text\": \"a\"}]",
                "\"tap\" and \"text\" in one entry"},
        BadCase{"[{\"at\": 1, \"key\": \"Space\"}]", "\"key\" needs a key name (Escape, Home"},
        BadCase{"[{\"at\": 1, \"text\": 5}]", "\"text\" needs a text"},
        BadCase{"[{\"at\": 1, \"composition\": \"a\", \"cursor\": 0.5}]",
                "\"cursor\" needs a whole number"},
        BadCase{"[{\"at\": 1, \"text\": \"a\", \"cursor\": 1}]",
                "\"cursor\" belongs to \"composition\""}));

TEST(InputScriptTest, TheOptionReadsTheFileOrNamesWhyNot) {
  testing_support::TempDir dir;
  const auto file = dir.Write("taps.json", R"([{"at": 0, "tap": [1, 2]}])").string();
  const auto parsed = app::ParseOptions({"--input", file});
  ASSERT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.options.input_events.size(), 1u);
  EXPECT_EQ(app::ParseOptions({"--input", dir.str() + "/none.json"}).error,
            "--input: " + dir.str() + "/none.json: cannot be read");
}

TEST(InputScriptTest, EventsAreDeliveredBeforeTheFrameTheirTimeFallsIn) {
  app::InputPlayback playback(ParseInputScript(
      R"([{"at": 0.1, "text": "a"}, {"at": 0.1, "text": "b"}, {"at": 0.12, "text": "c"}])", "t"));
  engine::World& world = engine::World::Get();
  engine::Loop loop(world);
  loop.set_before_frame([&](double time) { playback.DeliverDue(time); });
  std::vector<std::string> typed;
  for (int frame = 1; frame <= 4; ++frame) {
    loop.Step(1.0 / 30);
    typed.push_back(engine::Input::Get().text());
  }
  // Frame 3 is at 0.1 (three thirtieths, in floating point), frame 4 at 0.133.
  EXPECT_THAT(typed, testing::ElementsAre("", "", "ab", "c"));
  EXPECT_TRUE(playback.finished());
  world.Shutdown();
  engine::Input::Get().Reset();
}

// The player itself, started as a program.
struct ProgramRun {
  int status = -1;
  std::string output;
};

ProgramRun RunHallshell(const std::string& arguments) {
  const std::string command =
      std::string(HALLSHELL_BINARY_DIR) + "/app/hallshell " + arguments + " 2>&1";
  ProgramRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
  const int raw = pclose(pipe);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return run;
}

TEST(InputScriptTest, ABadFileStopsThePlayerBeforeAnythingRuns) {
  testing_support::TempDir dir;
  const auto file =
      dir.Write("bad.json", R"([{"at": 0, "tap": [1, 2]}, {"at": 1, "tap": []}])").string();
  const ProgramRun run = RunHallshell("--data " + dir.str() + " --frames 3 --input " + file);
  EXPECT_EQ(run.status, 2);
  EXPECT_THAT(run.output, HasSubstr("hallshell: --input: " + file + ": entry 2"));
  EXPECT_THAT(run.output, testing::Not(HasSubstr("hallshell starting")));
}

// The card game's test scene draws the simulator's panel; a tap on its "自动发包" button (in
// the middle of the strip at the bottom, centred at about 270, 65 on the 540 x 960 screen)
// delivers the recorded "auto" commands.
class InputFileRunTest : public testing::Test {
 protected:
  std::string Arguments(const std::string& input, const std::string& shot) {
    const std::string demo = (std::filesystem::path(HALLSHELL_SOURCE_DIR) / "demo").string();
    return "--data " + demo + " --test-scene Poker --server http://127.0.0.1:9 --frames 20" +
           (input.empty() ? "" : " --input " + input) +
           (shot.empty() ? "" : " --screenshot " + shot);
  }
  testing_support::TempDir dir;
  const std::string tap = dir.Write("tap.json", R"([{"at": 0.3, "tap": [270, 65]}])").string();
};

TEST_F(InputFileRunTest, ATapOnAPanelButtonCallsItsScript) {
  const ProgramRun without = RunHallshell(Arguments("", ""));
  ASSERT_EQ(without.status, 0) << without.output;
  EXPECT_THAT(without.output, testing::Not(HasSubstr("Poker: dealt")));
  const ProgramRun with = RunHallshell(Arguments(tap, ""));
  ASSERT_EQ(with.status, 0) << with.output;
  EXPECT_THAT(with.output, HasSubstr("NetSimulator: delivering 200,1"));
  EXPECT_THAT(with.output, HasSubstr("Poker: dealt 0x11 0x2D 0x3A"));
}

TEST_F(InputFileRunTest, ADrawnRunGivesTheSameLogAndPictureEachTime) {
  const ProgramRun first = RunHallshell(Arguments(tap, (dir.path() / "a.png").string()));
  const ProgramRun second = RunHallshell(Arguments(tap, (dir.path() / "b.png").string()));
  if (first.status == 2) GTEST_SKIP() << "no GL here: " << first.output;
  ASSERT_EQ(first.status, 0) << first.output;
  EXPECT_THAT(first.output, HasSubstr("Poker: dealt 0x11 0x2D 0x3A")) << "drawn as headless";
  auto without_file_names = [](std::string text) {
    for (const char* name : {"a.png", "b.png"})
      for (size_t at; (at = text.find(name)) != std::string::npos;) text.erase(at, 5);
    return text;
  };
  EXPECT_EQ(without_file_names(first.output), without_file_names(second.output));
  EXPECT_EQ(testing_support::ReadFile(dir.path() / "a.png"),
            testing_support::ReadFile(dir.path() / "b.png"));
}

TEST_F(InputFileRunTest, AButtonHeldDownByTheFileIsDrawnPressed) {
  const std::string hold = dir.Write("hold.json", R"([{"at": 0.3, "press": [270, 65]}])").string();
  const ProgramRun idle = RunHallshell(Arguments("", (dir.path() / "idle.png").string()));
  if (idle.status == 2) GTEST_SKIP() << "no GL here: " << idle.output;
  ASSERT_EQ(idle.status, 0) << idle.output;
  const ProgramRun held = RunHallshell(Arguments(hold, (dir.path() / "held.png").string()));
  ASSERT_EQ(held.status, 0) << held.output;
  auto image = [&](const char* name) {
    const std::string bytes = testing_support::ReadFile(dir.path() / name);
    return engine::TextureAsset::Decode(
        name, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  };
  const auto before = image("idle.png");
  const auto after = image("held.png");
  // Left of the caption on the held button, and the same place on its neighbour.
  const glm::vec4 held_button = after->GetPixel(225, 60), idle_button = before->GetPixel(225, 60);
  EXPECT_LT(held_button.g, idle_button.g - 0.1f) << "the pressed tint is darker";
  EXPECT_EQ(after->GetPixel(110, 60), before->GetPixel(110, 60)) << "the neighbour stays";
}

}  // namespace
