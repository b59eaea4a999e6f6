/*
 * Feeds argument lists to app::ParseOptions and checks the returned pair: an options object and an
 * error text that is empty on success. One test passes a long valid command line, and two
 * table-driven suites cover refused arguments and the choice of drawing target. The tables work as
 * the specification: the error texts are compared whole, so rewording a message in the parser
 * means changing its row here.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/options.h"

namespace {

TEST(PlayerOptionsTest, EveryOptionIsRead) {
  // --realtime takes no value, so the word after it must be read as the next option. --platform
  // android has to be present because --android-host is refused without it.
  const auto parsed = app::ParseOptions({"--data",
                                         "/d",
                                         "--shipped",
                                         "/s",
                                         "--server",
                                         "http://h:1",
                                         "--platform",
                                         "android",
                                         "--fps",
                                         "60",
                                         "--frames",
                                         "10",
                                         "--seconds",
                                         "2.5",
                                         "--log",
                                         "/l",
                                         "--realtime",
                                         "--android-host",
                                         "/h.jar:a.Host",
                                         "--messages",
                                         "/m",
                                         "--ca-certificates",
                                         "/a.pem",
                                         "--ca-certificates",
                                         "/b.pem"});
  ASSERT_EQ(parsed.error, "");
  const auto& o = parsed.options;
  EXPECT_EQ(o.data_folder, "/d");
  EXPECT_EQ(o.shipped_content_folder, "/s");
  EXPECT_EQ(o.update_server, "http://h:1");
  EXPECT_EQ(o.platform, engine::Platform::Android);
  EXPECT_EQ(o.frame_rate, 60);
  EXPECT_EQ(o.frame_limit, 10);
  // 2.5 has an exact binary form, so plain equality is enough for this floating-point value.
  EXPECT_EQ(o.seconds_limit, 2.5);
  EXPECT_EQ(o.log_file, "/l");
  EXPECT_TRUE(o.real_time);
  EXPECT_EQ(o.android_host, "/h.jar:a.Host");
  EXPECT_EQ(o.messages_fifo, "/m");
  // A repeated --ca-certificates adds to the list instead of replacing it, and the order of the
  // command line is kept.
  EXPECT_THAT(o.ca_certificate_files, testing::ElementsAre("/a.pem", "/b.pem"));
}

struct WrongCase {
  std::vector<std::string> args;
  const char* error;
};

// GoogleTest prints parameters through this operator, so a failing case shows its expected
// message.
std::ostream& operator<<(std::ostream& out, const WrongCase& c) {
  return out << c.error;
}

class WrongOptionTest : public testing::TestWithParam<WrongCase> {};

TEST_P(WrongOptionTest, OneLineNamingTheOption) {
  const auto parsed = app::ParseOptions(GetParam().args);
  EXPECT_EQ(parsed.error, GetParam().error);
  EXPECT_EQ(parsed.error.find('\n'), std::string::npos);
}

// A row can fail on one argument or on a combination: "--every 5" is well formed but needs
// --screenshots. The size after --window is optional, so "wide" is not taken as a bad size but
// read as an option of its own, and reported as unknown.
INSTANTIATE_TEST_SUITE_P(
    Cases, WrongOptionTest,
    testing::Values(
        WrongCase{{"--bogus"}, "unknown option \"--bogus\" (see --help)"},
        WrongCase{{"--data"}, "--data: missing value"},
        WrongCase{{"--data", ""}, "--data: empty value"},
        WrongCase{{"--server", "", "--frames", "10"}, "--server: empty value"},
        WrongCase{{"--shipped", ""}, "--shipped: empty value"},
        WrongCase{{"--log", ""}, "--log: empty value"},
        WrongCase{{"--lua-api", ""}, "--lua-api: empty value"},
        WrongCase{{"--platform", "windows"},
                  "--platform: unknown platform \"windows\" (use desktop, android or ios)"},
        WrongCase{{"--fps", "0"}, "--fps: \"0\" is not a positive whole number"},
        WrongCase{{"--frames", "ten"}, "--frames: \"ten\" is not a positive whole number"},
        WrongCase{{"--seconds", "-1"}, "--seconds: \"-1\" is not a positive number"},
        WrongCase{{"--screenshot"}, "--screenshot: missing value"},
        WrongCase{{"--screenshots", "d", "--every", "0"},
                  "--every: \"0\" is not a positive whole number"},
        WrongCase{{"--every", "5"}, "--every: needs --screenshots DIR"},
        WrongCase{{"--android-host", "h.jar:Host"}, "--android-host: needs --platform android"},
        WrongCase{{"--window", "wide"}, "unknown option \"wide\" (see --help)"}));

struct DrawingCase {
  std::vector<std::string> args;
  bool window;
  int width, height;
  std::string screenshot, screenshots;
  int every;
};

class DrawingOptionTest : public testing::TestWithParam<DrawingCase> {};

TEST_P(DrawingOptionTest, SayWhereFramesAreDrawn) {
  const DrawingCase& c = GetParam();
  const auto parsed = app::ParseOptions(c.args);
  ASSERT_EQ(parsed.error, "");
  const auto& o = parsed.options;
  EXPECT_EQ(o.window, c.window);
  EXPECT_EQ(o.window_width, c.width);
  EXPECT_EQ(o.window_height, c.height);
  EXPECT_EQ(o.screenshot_file, c.screenshot);
  EXPECT_EQ(o.screenshots_dir, c.screenshots);
  EXPECT_EQ(o.screenshot_every, c.every);
  // This holds because every non-empty row asks for a window or a screenshot. A row with, say,
  // only --fps would need a field of its own for the expected value.
  EXPECT_EQ(o.draws(), !c.args.empty());
  // No row passes --realtime, so a window must switch real time on by itself.
  if (c.window) {
    EXPECT_TRUE(o.real_time);
  }
}

// 540x960 and an interval of 1 are the defaults, present even when nothing is drawn. In the row
// with "--window", "--frames", "3", the word after --window is an option, so the size stays at its
// default.
INSTANTIATE_TEST_SUITE_P(
    Cases, DrawingOptionTest,
    testing::Values(
        DrawingCase{{}, false, 540, 960, "", "", 1},
        DrawingCase{{"--window"}, true, 540, 960, "", "", 1},
        DrawingCase{{"--window", "800x600"}, true, 800, 600, "", "", 1},
        DrawingCase{{"--window", "--frames", "3"}, true, 540, 960, "", "", 1},
        DrawingCase{{"--screenshot", "a.png"}, false, 540, 960, "a.png", "", 1},
        DrawingCase{
            {"--screenshots", "shots", "--every", "10"}, false, 540, 960, "", "shots", 10}));

}  // namespace
