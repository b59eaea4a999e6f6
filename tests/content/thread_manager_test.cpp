#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <any>
#include <filesystem>

#include "content/update_settings.h"
#include "engine/bundle/content_hash.h"
#include "engine/log.h"
#include "scripting/bind/state.h"
#include "tests/content/content_fixture.h"
#include "tests/support/content_server.h"

namespace content_test {
namespace {

namespace fs = std::filesystem;
using content::NotiData;
using content::ThreadEvent;
using testing::ElementsAre;
using testing::HasSubstr;
using testing_support::ContentServer;
using testing_support::ReadFile;

// The period 241 is prime, so it does not line up with blocks of a power of two: the byte at 1024
// is 1024 % 241 = 60, not the 0 of the start. A block lost or written twice therefore changes the
// content.
std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i % 241);
  return bytes;
}

// For UpdateDownload the parameters are location, target path, then optionally an MD5 digest and a
// size limit.
ThreadEvent Job(std::string key, core::ScriptValues params = {}) {
  ThreadEvent ev;
  ev.Key = std::move(key);
  ev.SetEvParams(params);
  return ev;
}

// A notice as the completion handler saw it, with how many messages the views had by then.
struct Seen {
  std::string name;
  std::any param;
  size_t views_before;
};

class ThreadManagerTest : public ContentTest {
 protected:
  ThreadManagerTest() : server(temp.path() / "www") {
    temp.Write("www/file.bin", body);
    target = (temp.path() / "local/file.bin").string();
    fs::create_directories(temp.path() / "local");
  }

  // Stores the views' message count at the moment of the call. When the handler is told first and
  // each notice also goes to the views, the i-th notice finds exactly i messages there.
  content::ThreadManager::Handler Recording() {
    return [this](const NotiData& data) {
      seen.push_back({data.evName, data.evParam, recorder.names.size()});
    };
  }
  // Searches the names recorded so far, so a wait for a name that has already come returns at once
  // unless the names are cleared.
  bool Has(const std::string& name) const {
    return std::find(recorder.names.begin(), recorder.names.end(), name) != recorder.names.end();
  }
  // Steps frames for a while, so that anything still on its way would have arrived.
  void Settle(int frames = 200) {
    // The default of 200 frames with 2 ms of sleep takes at least 400 ms.
    for (int i = 0; i < frames; ++i) {
      Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  const std::string body = Pattern(400 * 1024);
  ContentServer server;
  std::string target;
  std::vector<Seen> seen;
  engine::ScopedLogCapture log;
};

TEST_F(ThreadManagerTest, ADownloadReportsRisingProgressThenOneCompletionOnTheMainThread) {
  worker->AddEvent(Job("UpdateDownload", {server.base_url() + "/file.bin", target}), Recording());
  ASSERT_TRUE(RunUntil([&] { return Has("UpdateDownload"); }));
  Settle(20);
  EXPECT_EQ(ReadFile(target), body);
  ASSERT_GE(seen.size(), 2u);
  float last = 0;
  // The last notice is left out because it is the completion, whose parameter is a path; casting
  // it to float would throw.
  for (size_t i = 0; i + 1 < seen.size(); ++i) {
    ASSERT_EQ(seen[i].name, "UpdateProgress");
    const float fraction = std::any_cast<float>(seen[i].param);
    EXPECT_GE(fraction, last);
    last = fraction;
  }
  EXPECT_EQ(last, 1.0f);
  EXPECT_EQ(seen.back().name, "UpdateDownload");
  EXPECT_EQ(std::any_cast<std::string>(seen.back().param), target);
  EXPECT_EQ(std::count(recorder.names.begin(), recorder.names.end(), "UpdateDownload"), 1);
  EXPECT_EQ(recorder.names.size(), seen.size()) << "every notice also reaches the views";
  for (size_t i = 0; i < seen.size(); ++i)
    EXPECT_EQ(seen[i].views_before, i) << "the handler hears each notice before the views";
  EXPECT_TRUE(recorder.main_thread_only);
}

TEST_F(ThreadManagerTest, LocationAndPathAreUsedWithoutSurroundingSpaces) {
  worker->AddEvent(
      Job("UpdateDownload", {"  " + server.base_url() + "/file.bin\t", " " + target + "  "}),
      Recording());
  ASSERT_TRUE(RunUntil([&] { return Has("UpdateDownload"); }));
  EXPECT_EQ(ReadFile(target), body);
  EXPECT_EQ(recorder.bodies.back(), target);
}

TEST_F(ThreadManagerTest, AbortCancelsTheRunningDownloadWithoutACompletionNotice) {
  server.SetFault("/file.bin", ContentServer::Fault::SlowBody);
  // At 1024 bytes per 10 ms the 400 KiB body needs some 4 seconds, so the abort arrives in
  // mid-transfer.
  server.SetSlowPace(1024, std::chrono::milliseconds(10));
  worker->AddEvent(Job("UpdateDownload", {server.base_url() + "/file.bin", target}), Recording());
  ASSERT_TRUE(RunUntil([&] { return Has("UpdateProgress"); }));
  worker->AddEvent(Job("ABORT_DOWNLOAD"), nullptr);
  Settle();
  EXPECT_FALSE(Has("UpdateDownload"));
  EXPECT_FALSE(Has(content::kUpdateDownloadFailed)) << "a cancel is not a failure";
  EXPECT_FALSE(fs::exists(target));
  // The body is collected under this name, so a cancel has to remove that file too.
  EXPECT_FALSE(fs::exists(target + ".download"));
}

TEST_F(ThreadManagerTest, DownloadsRunSideBySideAndReportInTheOrderQueued) {
  content::UpdateSettings::downloads_in_flight = 3;
  temp.Write("www/small1.bin", "one");
  temp.Write("www/small2.bin", "two");
  server.SetFault("/file.bin", ContentServer::Fault::SlowBody);
  server.SetSlowPace(32 * 1024, std::chrono::milliseconds(20));
  std::atomic<int> small_done_first{-1};
  const auto observing =
      server.SetBodyObserver([&](const std::string& path, size_t sent, size_t total) {
        if (path == "/file.bin" && sent == total)
          small_done_first =
              server.CompletedCount("/small1.bin") + server.CompletedCount("/small2.bin");
      });
  const std::vector<std::string> paths = {target, (temp.path() / "local/small1.bin").string(),
                                          (temp.path() / "local/small2.bin").string()};
  worker->AddEvent(Job("UpdateDownload", {server.base_url() + "/file.bin", paths[0]}), Recording());
  worker->AddEvent(Job("UpdateDownload", {server.base_url() + "/small1.bin", paths[1]}),
                   Recording());
  worker->AddEvent(Job("UpdateDownload", {server.base_url() + "/small2.bin", paths[2]}),
                   Recording());
  ASSERT_TRUE(RunUntil([&] {
    return std::count(recorder.names.begin(), recorder.names.end(), "UpdateDownload") == 3;
  }));
  EXPECT_EQ(small_done_first, 2) << "the small files were fetched while the large one ran";
  // Each download's notices come together, in the order queued, each ending with its path.
  std::vector<std::string> ends;
  float last = 0;
  for (const Seen& notice : seen) {
    if (notice.name == "UpdateProgress") {
      const float fraction = std::any_cast<float>(notice.param);
      EXPECT_GE(fraction, last) << "within one download the fraction only grows";
      last = fraction;
    } else {
      EXPECT_EQ(last, 1.0f) << "a download's last fraction is 1";
      ends.push_back(std::any_cast<std::string>(notice.param));
      last = 0;
    }
  }
  EXPECT_EQ(ends, paths);
  EXPECT_EQ(ReadFile(paths[2]), "two");
}

TEST_F(ThreadManagerTest, AbortCancelsEveryDownloadQueuedOrInFlight) {
  content::UpdateSettings::downloads_in_flight = 2;
  server.SetFault("/file.bin", ContentServer::Fault::SlowBody);
  server.SetSlowPace(1024, std::chrono::milliseconds(10));
  std::vector<std::string> paths;
  for (int i = 0; i < 4; ++i) {
    paths.push_back((temp.path() / ("local/" + std::to_string(i) + ".bin")).string());
    worker->AddEvent(Job("UpdateDownload", {server.base_url() + "/file.bin", paths.back()}),
                     Recording());
  }
  ASSERT_TRUE(RunUntil([&] { return Has("UpdateProgress"); }));
  worker->AddEvent(Job("ABORT_DOWNLOAD"), nullptr);
  Settle();
  EXPECT_FALSE(Has("UpdateDownload"));
  EXPECT_EQ(server.RequestCount("/file.bin"), 2) << "the queued downloads never started";
  for (const auto& path : paths) {
    EXPECT_FALSE(fs::exists(path)) << path;
    EXPECT_FALSE(fs::exists(path + ".download")) << path;
  }
  // The worker goes on with what is queued after the abort.
  server.ClearFaults();
  worker->AddEvent(Job("UpdateDownload", {server.base_url() + "/file.bin", target}), Recording());
  ASSERT_TRUE(RunUntil([&] { return Has("UpdateDownload"); }));
  EXPECT_EQ(ReadFile(target), body);
}

TEST_F(ThreadManagerTest, AbortWithNothingInFlightChangesNothing) {
  worker->AddEvent(Job("ABORT_DOWNLOAD"), nullptr);
  // Lets the worker deal with the abort while it is idle; otherwise it might still be queued when
  // the download is added.
  Settle(20);
  worker->AddEvent(Job("UpdateDownload", {server.base_url() + "/file.bin", target}), Recording());
  ASSERT_TRUE(RunUntil([&] { return Has("UpdateDownload"); }));
  EXPECT_EQ(ReadFile(target), body);
}

TEST_F(ThreadManagerTest, AJobQueuedWithoutHandlerLeavesLaterNoticesToTheViews) {
  server.SetFault("/file.bin", ContentServer::Fault::SlowBody);
  server.SetSlowPace(64 * 1024, std::chrono::milliseconds(50));
  worker->AddEvent(Job("UpdateDownload", {server.base_url() + "/file.bin", target}), Recording());
  // The worker holds one handler, and AddEvent replaces it even with nullptr. No frame runs
  // between the two calls, so the recording handler is gone before a notice can be delivered.
  worker->AddEvent(Job("SomethingElse", {std::string("ignored")}), nullptr);
  ASSERT_TRUE(RunUntil([&] { return Has("UpdateDownload"); }));
  EXPECT_TRUE(seen.empty()) << "the unknown job replaced the handler and did nothing else";
  EXPECT_EQ(ReadFile(target), body);
}

TEST_F(ThreadManagerTest, TheExtractJobWarnsAndPostsADownloadNoticeWithNothingInIt) {
  worker->AddEvent(Job("UpdateExtract", {std::string("a"), std::string("b")}), Recording());
  ASSERT_TRUE(RunUntil([&] { return Has("UpdateDownload"); }));
  EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "Thread evParams: >>2"));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_FALSE(seen[0].param.has_value());
  // A notice without a parameter reaches the views as the text null.
  EXPECT_EQ(recorder.bodies.back(), "null");
}

TEST_F(ThreadManagerTest, AFailedDownloadIsReportedWithItsPathAndTheReasonIsLogged) {
  worker->AddEvent(Job("UpdateDownload", {server.base_url() + "/missing.bin", target}),
                   Recording());
  ASSERT_TRUE(RunUntil([&] { return Has(content::kUpdateDownloadFailed); }));
  EXPECT_EQ(std::any_cast<std::string>(seen.back().param), target);
  EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "/missing.bin failed"));
  EXPECT_TRUE(log->Contains(engine::LogLevel::Error, target));
  EXPECT_FALSE(Has("UpdateDownload"));
}

TEST_F(ThreadManagerTest, ADigestParameterRejectsAnotherBody) {
  // The body is checked before it replaces the target, so the earlier file must survive the
  // mismatch.
  temp.Write("local/file.bin", "old");
  worker->AddEvent(
      Job("UpdateDownload", {server.base_url() + "/file.bin", target, engine::Md5Hex("other")}),
      Recording());
  ASSERT_TRUE(RunUntil([&] { return Has(content::kUpdateDownloadFailed); }));
  EXPECT_EQ(ReadFile(target), "old");
  EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "MD5"));
}

TEST_F(ThreadManagerTest, ASizeParameterStopsALongerBody) {
  server.SetFault("/file.bin", ContentServer::Fault::EndlessBody);
  // The limit is accepted as a number and as text. The served body does not end, so the limit has
  // to stop it.
  for (const core::ScriptValue& size :
       {core::ScriptValue(1000.0), core::ScriptValue(std::string("1000"))}) {
    // Otherwise the failure of the first round would satisfy the second wait at once.
    recorder.names.clear();
    worker->AddEvent(
        Job("UpdateDownload", {server.base_url() + "/file.bin", target, std::string(), size}),
        Recording());
    ASSERT_TRUE(RunUntil([&] { return Has(content::kUpdateDownloadFailed); }));
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "longer than the 1000 bytes allowed"));
    EXPECT_FALSE(fs::exists(target));
  }
  // Text that is no number is an error of the job, seen here through the log because no handler is
  // given.
  worker->AddEvent(Job("UpdateDownload", {server.base_url() + "/file.bin", target, std::string(),
                                          std::string("many")}),
                   nullptr);
  ASSERT_TRUE(RunUntil([&] { return log->Contains(engine::LogLevel::Error, "needs a size"); }));
}

TEST_F(ThreadManagerTest, AJobThatThrowsIsLoggedAndTheWorkerGoesOn) {
  // 42.0 is a number where the location must be text, so the job throws. The next job completing
  // shows that the worker survived it.
  worker->AddEvent(Job("UpdateDownload", {42.0, target}), nullptr);
  worker->AddEvent(Job("UpdateDownload", {server.base_url() + "/file.bin", target}), Recording());
  ASSERT_TRUE(RunUntil([&] { return Has("UpdateDownload"); }));
  EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "needs a location as text"));
  EXPECT_EQ(ReadFile(target), body);
}

TEST_F(ThreadManagerTest, ScriptsQueueJobsAndHearTheirNotices) {
  scripting::bind::LuaState lua;
  lua.InstallBindings();
  lua.Run("url = '" + server.base_url() + "/file.bin'; path = '" + target + "'", "paths");
  // The handler is a script function that gathers the paths of completions; Heard joins them with
  // semicolons, so a second completion would make the text differ from target.
  lua.Run(R"(
    heard = {}
    local ev = ThreadEvent.New()
    ev.Key = "UpdateDownload"
    ev:SetEvParams({url, path})
    LuaHelper.GetThreadManager():AddEvent(ev, function(data)
      if data.evName == "UpdateDownload" then heard[#heard + 1] = data.evParam end
    end)
    function Heard() return table.concat(heard, ";") end
  )",
          "queue");
  // The wait watches the views, which are told after the handler, so the script has its entry by
  // the time this returns.
  ASSERT_TRUE(RunUntil([&] { return Has("UpdateDownload"); }));
  const auto heard = lua.CallByName("Heard", {});
  ASSERT_TRUE(heard && !heard->empty());
  EXPECT_EQ(std::get<std::string>(heard->front()), target);
  EXPECT_EQ(ReadFile(target), body);
}

}  // namespace
}  // namespace content_test
