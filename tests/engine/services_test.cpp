#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "engine/device.h"
#include "engine/log.h"
#include "engine/name_lookup.h"
#include "engine/prefs.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(LogTest, LinesFromManyThreadsArriveWhole) {
  engine::ScopedLogCapture log;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      // The thread number has one digit, so every whole line has the same 13 characters; a torn or
      // merged line would differ in length.
      for (int i = 0; i < 500; ++i) engine::Log::Warning("thread " + std::to_string(t) + " line");
    });
  // All writers must be finished before the lines are read and counted: 4 threads times 500 lines
  // gives 2000.
  for (auto& thread : threads) thread.join();
  const auto lines = log->Lines();
  ASSERT_EQ(lines.size(), 2000u);
  for (auto& line : lines) {
    EXPECT_EQ(line.level, engine::LogLevel::Warning);
    EXPECT_EQ(line.text.size(), std::string("thread 0 line").size());
  }
}

TEST(LogTest, DisabledLogWritesNothing) {
  engine::ScopedLogCapture log;
  engine::Log::SetEnabled(false);
  engine::Log::Error("hidden");
  // The switch is global; left off, it would also silence the line below and the captures of later
  // tests.
  engine::Log::SetEnabled(true);
  engine::Log::Info("shown");
  EXPECT_FALSE(log->Contains("hidden"));
  EXPECT_TRUE(log->Contains(engine::LogLevel::Info, "shown"));
}

TEST(LogTest, FileSinkAppendsEachLine) {
  testing_support::TempDir dir;
  const auto file = dir.path() / "run.log";
  auto sink = std::make_shared<engine::FileSink>(file.string());
  engine::Log::AddSink(sink);
  engine::Log::Error("first");
  engine::Log::Info("second");
  engine::Log::RemoveSink(sink);
  // The sink object still exists here, so the lines must have reached the file without waiting for
  // it to close.
  EXPECT_EQ(testing_support::ReadFile(file), "[error] first\n[info] second\n");
  // A missing parent directory is an error; the sink does not create it.
  EXPECT_THROW(engine::FileSink((dir.path() / "missing" / "x.log").string()), std::runtime_error);
}

TEST(LogTest, TextSinksKeepWhatFollowsAnEmbeddedNul) {
  using namespace std::string_literals;
  // The s suffix keeps the full length, whereas a plain literal converted to a string would end at
  // the NUL.
  const std::string line = "bad name \"a\0b\" refused"s;
  // The NUL is expected as two visible characters, a backslash and a zero, with the rest of the
  // line intact.
  const std::string expected = "[warning] bad name \"a\\0b\" refused\n";

  testing_support::TempDir dir;
  const auto file = dir.path() / "run.log";
  // The temporary sink is destroyed at the end of this statement, before the file is read.
  engine::FileSink(file.string()).Write(engine::LogLevel::Warning, line);
  EXPECT_EQ(testing_support::ReadFile(file), expected);

  testing::internal::CaptureStderr();
  engine::StderrSink().Write(engine::LogLevel::Warning, line);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);
}

TEST(PrefsTest, ValuesPersistAcrossOpensWithoutLeftovers) {
  testing_support::TempDir dir;
  const auto file = dir.path() / "prefs.json";
  auto& prefs = engine::Prefs::Get();
  prefs.Open(file);
  prefs.SetFloat("TRQ_music", 0.5f);
  prefs.SetInt("count", 3);
  prefs.SetString("name", "hall");
  prefs.DeleteKey("count");
  // Opening again reloads from disk, so this passes only if the setters and the delete have
  // already been saved.
  prefs.Open(file);
  EXPECT_FLOAT_EQ(prefs.GetFloat("TRQ_music"), 0.5f);
  EXPECT_FALSE(prefs.HasKey("count"));
  EXPECT_EQ(prefs.GetString("name"), "hall");
  EXPECT_EQ(prefs.GetInt("name", 7), 7) << "a value of another type reads as the fallback";
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "prefs.json.tmp"));
}

TEST(PrefsTest, CorruptStoreStartsEmptyWithAWarning) {
  testing_support::TempDir dir;
  const auto file = dir.Write("prefs.json", "{not json");
  engine::ScopedLogCapture log;
  // Malformed JSON must not make Open throw; the store comes up empty and the problem shows only
  // in the log.
  engine::Prefs::Get().Open(file);
  EXPECT_FALSE(engine::Prefs::Get().HasKey("anything"));
  EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "unreadable"));
}

TEST(DeviceTest, PlatformNamesParseBothWays) {
  for (auto platform : {engine::Platform::Desktop, engine::Platform::Editor,
                        engine::Platform::Android, engine::Platform::IOS})
    EXPECT_EQ(engine::ParsePlatform(engine::PlatformName(platform)), platform);
  EXPECT_FALSE(engine::ParsePlatform("windows"));
}

TEST(DeviceTest, ReachabilityOverrideWins) {
  engine::ScopedDevice restored;
  auto& device = engine::Device::Get();
  device.set_reachability_override(engine::Reachability::NotReachable);
  EXPECT_EQ(device.reachability(), engine::Reachability::NotReachable);
  device.set_reachability_override(engine::Reachability::CarrierData);
  EXPECT_EQ(device.reachability(), engine::Reachability::CarrierData);
  EXPECT_FALSE(device.unique_identifier().empty());
}

TEST(NameLookupTest, TestsLookUpNoNameButLocalhost) {
  // Without the restriction in force, the refused rows of the table would mean nothing.
  ASSERT_TRUE(engine::NameLookupsRestricted()) << "the test entry restricts every test executable";
  struct LookupCase {
    const char* host;
    bool refused;
  } cases[] = {
      {"127.0.0.1", false}, {"::1", false},        {"[::1]", false},
      {"localhost", false}, {"LocalHost", false},  {"no-such-host.invalid", true},
      {"localhost.", true}, {"a.localhost", true}, {"127.0.0.1.example", true},
      {"", true},
  };
  for (const auto& c : cases) {
    const auto refused = engine::RefusedNameLookup(c.host);
    EXPECT_EQ(refused.has_value(), c.refused) << c.host;
    if (refused) {
      // The refusal quotes the host as given; for the empty name this looks for two adjacent
      // quotes.
      EXPECT_NE(refused->find(std::string("\"") + c.host + "\""), std::string::npos);
    }
  }
}

}  // namespace
