#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>

#include "engine/log.h"
#include "tests/content/content_fixture.h"
#include "tests/content/file_access.h"
#include "tests/support/content_server.h"
#include "tests/support/content_tree.h"
#include "tests/support/fresh_process.h"
#include "tests/support/nginx_server.h"

namespace content_test {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;
using testing_support::ContentServer;
using testing_support::ReadFile;
using testing_support::SpaceContent;
using Fault = ContentServer::Fault;

// The product is taken before the remainder, so the bytes repeat every 251 places and the seed
// shifts them all: at i = 36, 252 % 251 adds 1. Files of equal size made with different seeds
// differ at each position.
std::string Pattern(size_t size, char seed) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i * 7 % 251);
  return bytes;
}

// Faults, counters and the body observer name a file by this path, without the ?v= query that the
// recorded requests carry.
std::string ServerPath(const std::string& file) {
  return "/Android/Lobby/" + file;
}

// Files named *.download left anywhere below a folder.
std::vector<fs::path> Leftovers(const fs::path& folder) {
  std::vector<fs::path> found;
  // With ec a folder that does not exist yields an empty result rather than an exception.
  std::error_code ec;
  for (auto& entry : fs::recursive_directory_iterator(folder, ec))
    if (entry.path().extension() == ".download") found.push_back(entry.path());
  return found;
}

// The game manager's update of the lobby against the content server on loopback.
class UpdateTest : public ContentTest {
 public:
  UpdateTest() : server(temp.path() / "server") {
    core::AppConst::UpdateMode = true;
    core::AppConst::WebUrl = server.base_url();
  }

  void Publish(const SpaceContent& space, const std::string& platform = "Android") {
    space.Publish(temp.path() / "server", platform);
  }
  // Writes the list and nothing else, for tests that need a list of their own making. Files it
  // names have to be written separately if they are to be found.
  void PublishList(const nlohmann::json& list) {
    temp.Write("server/Android/Lobby/Lobby.txt", list.dump());
  }
  void Install(const SpaceContent& space) { space.WriteTo(SpaceFolder(kLobby)); }
  std::string Local(const std::string& file) const { return ReadFile(SpaceFolder(kLobby) / file); }
  std::string LocalList() const { return Local(kLobby + ".txt"); }

  // Runs the update of the lobby to its end (status 4 or 5).
  void Update() {
    // The flow is kept in the fixture because its work goes on over many frames. An assertion that
    // fails here returns to the test, which goes on.
    flow = MakeFlow(std::make_unique<content::DigestRules>());
    flow->OnUpdateResource(kLobby);
    ASSERT_TRUE(RunUntilEnded()) << "the update did not end";
  }

  ContentServer server;
  std::unique_ptr<content::ContentFlow> flow;
  engine::ScopedLogCapture log;
};

struct VersionCase {
  const char* name;
  const char* server;
  const char* local;
  bool fetches;
};

class VersionTest : public UpdateTest, public testing::WithParamInterface<VersionCase> {};

TEST_P(VersionTest, VersionsCompareAsNumbers) {
  Install(SpaceContent(kLobby, GetParam().local).Add("a.txt", "old a").Add("b.txt", "same"));
  Publish(SpaceContent(kLobby, GetParam().server).Add("a.txt", "new a").Add("b.txt", "same"));
  Update();
  ASSERT_EQ(ready, std::vector<std::string>{kLobby});
  if (GetParam().fetches) {
    // a.txt is entry 0 of 2 and is fetched; b.txt matches its digest and gets no status 3, but the
    // final count includes it.
    EXPECT_THAT(recorder.statuses, ElementsAre("2", "3,0,2", "4,2,2"));
    EXPECT_EQ(Local("a.txt"), "new a");
  } else {
    // 4,1,1 does not count files here: it ends an update with nothing to do, although the list
    // holds two entries.
    EXPECT_THAT(recorder.statuses, ElementsAre("2", "4,1,1"));
    EXPECT_THAT(statuses_before_ready, ElementsAre("2")) << "ready comes before 4, 1, 1";
    EXPECT_EQ(Local("a.txt"), "old a");
    EXPECT_EQ(server.Requests().size(), 1u) << "no file is checked or fetched";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Versions, VersionTest,
    testing::Values(VersionCase{"same", "1.9", "1.9", false},
                    VersionCase{"ten_is_lower_than_nine", "1.10", "1.9", false},
                    VersionCase{"nine_is_higher_than_ten", "1.9", "1.10", true},
                    VersionCase{"whole_number", "2", "1.9", true},
                    VersionCase{"more_digits", "1.91", "1.9", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateTest, AnEmptyLocalListChecksEveryEntryAndEndsWithTheFetchedList) {
  temp.Write("device/trq/Lobby/a.txt", "current");
  temp.Write("device/trq/Lobby/b.txt", "stale");
  // A local list without content has no version to compare, so each file is judged by its digest:
  // a.txt, entry 0, is current and is not requested, while entries 1 and 2 are.
  temp.Write("device/trq/Lobby/Lobby.txt", "");
  SpaceContent published(kLobby, "1.0");
  published.Add("a.txt", "current").Add("b.txt", "fresh b").Add("sub/dir/c.txt", "fresh c");
  Publish(published);
  Update();
  EXPECT_THAT(recorder.statuses, ElementsAre("2", "3,1,3", "3,2,3", "4,3,3"))
      << "status 3 carries the entry's index in the list";
  EXPECT_EQ(server.RequestCount(ServerPath("a.txt")), 0);
  EXPECT_EQ(Local("b.txt"), "fresh b");
  EXPECT_EQ(Local("sub/dir/c.txt"), "fresh c");
  EXPECT_EQ(LocalList(), published.ListText()) << "the list is the fetched bytes";
  EXPECT_THAT(statuses_before_ready, ElementsAre("2", "3,1,3", "3,2,3", "4,3,3"));
  EXPECT_TRUE(Leftovers(SpaceFolder(kLobby)).empty());
}

TEST_F(UpdateTest, OneAtATimeRequestsFollowTheListOrderAndShareOneFourteenDigitToken) {
  content::UpdateSettings::downloads_in_flight = 1;
  Install(SpaceContent(kLobby, "1"));
  Publish(SpaceContent(kLobby, "2").Add("z.txt", "z").Add("a b.txt", "a").Add("m.txt", "m"));
  Update();
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 4u);
  const std::regex token(R"(\?v=(\d{14})$)");
  std::set<std::string> tokens;
  std::vector<std::string> paths;
  for (const auto& request : requests) {
    std::smatch match;
    ASSERT_TRUE(std::regex_search(request, match, token)) << request;
    tokens.insert(match[1]);
    paths.push_back(request.substr(0, match.position(0)));
  }
  EXPECT_EQ(tokens.size(), 1u);
  EXPECT_THAT(paths, ElementsAre("/Android/Lobby/Lobby.txt", "/Android/Lobby/z.txt",
                                 "/Android/Lobby/a b.txt", "/Android/Lobby/m.txt"));
  EXPECT_EQ(Local("a b.txt"), "a");
}

TEST_F(UpdateTest, SystemTypeTwoUsesTheIosFolder) {
  core::AppConst::MobileSysType = 2;
  Install(SpaceContent(kLobby, "1"));
  Publish(SpaceContent(kLobby, "2").Add("a.txt", "ios"), "iOS");
  Update();
  EXPECT_EQ(recorder.statuses.back(), "4,1,1");
  EXPECT_EQ(Local("a.txt"), "ios");
}

TEST_F(UpdateTest, ADigestInCapitalsIsFetchedAgainAndAccepted) {
  SpaceContent local(kLobby, "1");
  local.Add("a.txt", "abc");
  Install(local);
  // The local bytes are already right, but the check of local files compares the digest text
  // exactly, so capitals cause a fetch. The check of the downloaded bytes accepts them; otherwise
  // the run would end in status 5.
  std::string upper = SpaceContent::Md5("abc");
  std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
  temp.Write("server/Android/Lobby/a.txt", "abc");
  PublishList({{"version", "2"}, {"files", {{{"file", "a.txt"}, {"md5", upper}, {"size", "3"}}}}});
  Update();
  EXPECT_EQ(server.RequestCount(ServerPath("a.txt")), 1);
  EXPECT_THAT(recorder.statuses, ElementsAre("2", "3,0,1", "4,1,1"));
}

TEST_F(UpdateTest, EntriesThatAreNotObjectsOrNameBuildBatArePassedOver) {
  Install(SpaceContent(kLobby, "1"));
  temp.Write("server/Android/Lobby/a.txt", "a");
  // Passed-over entries keep their place in the count: a.txt is index 2 of 3. The digest given for
  // Build.bat matches nothing, so the file would be requested if its name did not exclude it.
  PublishList({{"version", "2"},
               {"files",
                {5,
                 {{"file", "tools/Build.bat"}, {"md5", "x"}, {"size", "1"}},
                 {{"file", "a.txt"}, {"md5", SpaceContent::Md5("a")}, {"size", "1"}}}}});
  Update();
  EXPECT_THAT(recorder.statuses, ElementsAre("2", "3,2,3", "4,3,3"));
  EXPECT_EQ(server.RequestCount(ServerPath("tools/Build.bat")), 0);
  EXPECT_FALSE(fs::exists(SpaceFolder(kLobby) / "tools/Build.bat"));
}

// The progress messages of a run as one line per event, progress fractions left out: "3,i" for
// "UpdateMessage" 3, "done i" and "failed i" for the notices about the i-th file of `files`.
std::vector<std::string> FileEvents(const MessageRecorder& recorder, const fs::path& folder,
                                    const std::vector<std::string>& files, bool& progress_between) {
  std::vector<std::string> events;
  // Place in statuses, which has one entry per UpdateMessage, whereas names and bodies have one
  // per message of whatever kind; i and status therefore advance separately.
  size_t status = 0;
  bool inside_a_file = false;  // between a file's "UpdateMessage" 3 and its end
  progress_between = true;
  auto index = [&](const std::string& path) {
    for (size_t i = 0; i < files.size(); ++i)
      if ((folder / files[i]).string() == path) return std::to_string(i);
    // A path outside the list is kept in the result, so the comparison fails and shows it.
    return "?" + path;
  };
  for (size_t i = 0; i < recorder.names.size(); ++i) {
    const std::string& name = recorder.names[i];
    if (name == core::NotiConst::UPDATE_MESSAGE) {
      const std::string& text = recorder.statuses[status++];
      if (text.rfind("3,", 0) != 0) continue;
      // Cuts the total: 3,2,6 becomes 3,2.
      events.push_back(text.substr(0, text.rfind(',')));
      inside_a_file = true;
    } else if (name == core::NotiConst::UPDATE_PROGRESS) {
      // Once a fraction falls outside a file the flag stays false to the end.
      progress_between = progress_between && inside_a_file;
    } else if (name == core::NotiConst::UPDATE_DOWNLOAD) {
      events.push_back("done " + index(recorder.bodies[i]));
      inside_a_file = false;
    } else if (name == content::kUpdateDownloadFailed) {
      // A failure leaves inside_a_file set because a retry may follow without a new status 3.
      events.push_back("failed " + index(recorder.bodies[i]));
    }
  }
  return events;
}

TEST_F(UpdateTest, FilesInFlightTogetherAreReportedOneAfterAnotherInListOrder) {
  content::UpdateSettings::downloads_in_flight = 4;
  const std::vector<std::string> files = {"0.bin", "1.bin", "2.bin", "3.bin", "4.bin", "5.bin"};
  Install(SpaceContent(kLobby, "1"));
  SpaceContent published(kLobby, "2");
  published.Add(files[0], Pattern(64 * 1024, '0'));
  for (size_t i = 1; i < files.size(); ++i) published.Add(files[i], Pattern(1024, 'a' + i));
  Publish(published);
  // The first file is slow and the third fails once: the others arrive before them.
  server.SetFault(ServerPath(files[0]), Fault::SlowBody);
  server.SetSlowPace(4096, std::chrono::milliseconds(20));
  server.SetFault(ServerPath(files[2]), Fault::ServerError, 1);
  std::atomic<int> arrived_before_the_first{-1};
  const auto observing =
      server.SetBodyObserver([&](const std::string& path, size_t sent, size_t total) {
        if (path == ServerPath(files[0]) && sent == total)
          arrived_before_the_first = server.CompletedCount(ServerPath(files[1])) +
                                     server.CompletedCount(ServerPath(files[3]));
      });
  Update();
  EXPECT_EQ(arrived_before_the_first, 2) << "the files after the slow one were fetched meanwhile";
  bool progress_between = false;
  EXPECT_THAT(FileEvents(recorder, SpaceFolder(kLobby), files, progress_between),
              ElementsAre("3,0", "done 0", "3,1", "done 1", "3,2", "failed 2", "done 2", "3,3",
                          "done 3", "3,4", "done 4", "3,5", "done 5"));
  EXPECT_TRUE(progress_between) << "each fraction falls between its file's status 3 and its end";
  EXPECT_EQ(recorder.statuses.back(), "4,6,6");
  for (const auto& file : published.files()) EXPECT_EQ(Local(file.name), file.bytes);
  EXPECT_TRUE(Leftovers(SpaceFolder(kLobby)).empty());
}

TEST_F(UpdateTest, FilesThatHaveArrivedAreCountedAtOnceNotOnePerFrame) {
  constexpr int kFiles = 40;
  Install(SpaceContent(kLobby, "1"));
  SpaceContent published(kLobby, "2");
  for (int i = 0; i < kFiles; ++i) published.Add(std::to_string(i) + ".bin", Pattern(1024, 'c'));
  Publish(published);
  flow = MakeFlow(std::make_unique<content::DigestRules>());
  flow->OnUpdateResource(kLobby);
  // Frames run only until the first file is requested, which shows that the list has been read and
  // downloads handed over.
  ASSERT_TRUE(RunUntil([&] { return server.RequestCount(ServerPath("0.bin")) > 0; }));
  // No frame runs while the files arrive: the worker fetches them all on its own.
  auto all_arrived = [&] {
    for (const auto& file : published.files())
      if (!fs::exists(SpaceFolder(kLobby) / file.name)) return false;
    return true;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!all_arrived() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(all_arrived()) << "the downloads wait for frames";
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // their notices are posted
  int frames = 0;
  // Counts the times the condition is tried, which stands for the frames run. One file per frame
  // would take about 40, well over the 5 allowed.
  ASSERT_TRUE(RunUntil([&] {
    ++frames;
    return recorder.Ended();
  }));
  EXPECT_LE(frames, 5);
  EXPECT_EQ(recorder.statuses.back(), "4,40,40");
}

struct ListFailure {
  const char* name;
  // Called after the local copy is installed and before Update. It works on the fixture from
  // outside the class, which is why UpdateTest keeps its members public.
  std::function<void(UpdateTest&)> arrange;
};

class ListFailureTest : public UpdateTest, public testing::WithParamInterface<ListFailure> {};

TEST_P(ListFailureTest, EndsInStatusFiveAndLeavesTheSpaceAsItWas) {
  SpaceContent local(kLobby, "1.0");
  local.Add("a.txt", "old");
  Install(local);
  GetParam().arrange(*this);
  Update();
  EXPECT_EQ(recorder.statuses.back(), "5");
  EXPECT_TRUE(ready.empty());
  EXPECT_EQ(LocalList(), local.ListText());
  EXPECT_EQ(Local("a.txt"), "old");
  EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "更新失败!>"));
}

INSTANTIATE_TEST_SUITE_P(
    Lists, ListFailureTest,
    testing::Values(
        ListFailure{"not_found", [](UpdateTest&) {}},
        ListFailure{"server_error",
                    [](UpdateTest& t) {
                      t.Publish(SpaceContent(kLobby, "2").Add("a.txt", "new"));
                      t.server.SetFault(ServerPath("Lobby.txt"), Fault::ServerError);
                    }},
        ListFailure{"no_server",
                    [](UpdateTest&) { core::AppConst::WebUrl = "http://127.0.0.1:1"; }},
        ListFailure{
            "not_json",
            [](UpdateTest& t) { t.temp.Write("server/Android/Lobby/Lobby.txt", "<html>"); }},
        ListFailure{"version_not_decimal",
                    [](UpdateTest& t) {
                      t.PublishList({{"version", "1.2.3"}, {"files", nlohmann::json::array()}});
                    }},
        ListFailure{"version_as_number",
                    [](UpdateTest& t) {
                      t.PublishList({{"version", 2}, {"files", nlohmann::json::array()}});
                    }},
        ListFailure{"no_files",
                    [](UpdateTest& t) {
                      t.PublishList({{"version", "2"}});
                    }},
        ListFailure{"entry_without_md5",
                    [](UpdateTest& t) {
                      t.PublishList({{"version", "2"}, {"files", {{{"file", "a.txt"}}}}});
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

struct DownloadFault {
  const char* name;
  Fault fault;
  // Number of requests the fault applies to; -1 keeps it up for the entire test.
  int times;
  bool succeeds;
};

class DownloadFaultTest : public UpdateTest, public testing::WithParamInterface<DownloadFault> {};

TEST_P(DownloadFaultTest, IsRetriedABoundedNumberOfTimesThenEndsInStatusFive) {
  const std::string fresh = Pattern(100 * 1024, 'b');
  SpaceContent local(kLobby, "1");
  local.Add("a.txt", "old a").Add("b.bin", "old b");
  Install(local);
  Publish(SpaceContent(kLobby, "2").Add("a.txt", "new a").Add("b.bin", fresh));
  server.SetFault(ServerPath("b.bin"), GetParam().fault, GetParam().times);
  // Only the stalled case uses the slow pace: each of its tries fails after a second.
  content::UpdateSettings::stall_timeout_seconds = 1;
  server.SetSlowPace(16, std::chrono::milliseconds(3000));
  std::atomic<size_t> most_sent{0};
  const auto observing = server.SetBodyObserver([&](const std::string& path, size_t sent, size_t) {
    if (path == ServerPath("b.bin") && sent > most_sent) most_sent = sent;
  });
  Update();
  EXPECT_LT(most_sent, 64u << 20) << "a try reads no more than the listed size and a little";
  EXPECT_EQ(Local("a.txt"), "new a");
  EXPECT_TRUE(Leftovers(SpaceFolder(kLobby)).empty()) << "no part of a download stays behind";
  if (GetParam().succeeds) {
    EXPECT_EQ(recorder.statuses.back(), "4,2,2");
    EXPECT_EQ(Local("b.bin"), fresh);
    EXPECT_EQ(server.RequestCount(ServerPath("b.bin")), GetParam().times + 1);
    EXPECT_EQ(ready, std::vector<std::string>{kLobby});
  } else {
    EXPECT_EQ(recorder.statuses.back(), "5");
    EXPECT_EQ(Local("b.bin"), "old b") << "the old file stays until a good copy replaces it";
    EXPECT_EQ(LocalList(), local.ListText());
    EXPECT_EQ(server.RequestCount(ServerPath("b.bin")), content::UpdateSettings::download_attempts);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "更新失败!>b.bin"));
    EXPECT_TRUE(ready.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, DownloadFaultTest,
    testing::Values(DownloadFault{"not_found", Fault::NotFound, -1, false},
                    DownloadFault{"server_error_once", Fault::ServerError, 1, true},
                    DownloadFault{"server_error", Fault::ServerError, -1, false},
                    DownloadFault{"cut_once", Fault::CutMidFile, 1, true},
                    DownloadFault{"cut", Fault::CutMidFile, -1, false},
                    DownloadFault{"wrong_length", Fault::WrongLength, -1, false},
                    DownloadFault{"endless_once", Fault::EndlessBody, 1, true},
                    DownloadFault{"endless", Fault::EndlessBody, -1, false},
                    DownloadFault{"stalled", Fault::SlowBody, -1, false}),
    [](const auto& info) { return std::string(info.param.name); });

class UnsafeNameTest : public UpdateTest, public testing::WithParamInterface<std::string> {};

TEST_P(UnsafeNameTest, IsSkippedWithAnErrorAndTheRunFails) {
  Install(SpaceContent(kLobby, "1"));
  const std::string name = GetParam();
  temp.Write("server/Android/Lobby/a.txt", "a");
  temp.Write("server/escape.txt", "outside");
  // The digest and size fit the text outside, 7 bytes, so the entry is refused for its name and
  // not for its content.
  PublishList({{"version", "2"},
               {"files",
                {{{"file", name}, {"md5", SpaceContent::Md5("outside")}, {"size", "7"}},
                 {{"file", "a.txt"}, {"md5", SpaceContent::Md5("a")}, {"size", "1"}}}}});
  Update();
  EXPECT_EQ(recorder.statuses.back(), "5");
  EXPECT_TRUE(ready.empty());
  EXPECT_EQ(Local("a.txt"), "a") << "the other entries are still fetched";
  EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "it is skipped and the update fails"));
  for (const auto& request : server.Requests()) EXPECT_THAT(request, Not(HasSubstr("escape")));
  EXPECT_FALSE(fs::exists(temp.path() / "device/trq/escape.txt"));
  EXPECT_FALSE(fs::exists(temp.path() / "device/escape.txt"));
  // The run failed, so version 1 stays recorded and the next update starts over.
  EXPECT_EQ(LocalList(), SpaceContent(kLobby, "1").ListText());
}

// The length 11 is 6 letters, the zero byte and .txt; without it the string would end at escape
// and lose the case.
INSTANTIATE_TEST_SUITE_P(Names, UnsafeNameTest,
                         testing::Values("/tmp/escape.txt", "../escape.txt", "sub/../../escape.txt",
                                         "..\\escape.txt", std::string("escape\0.txt", 11)));

TEST_F(UpdateTest, AnEntryWithoutSizeIsStoppedAtTheDownloadCap) {
  content::UpdateSettings::download_attempts = 1;
  content::UpdateSettings::max_download_bytes = 256 * 1024;
  Install(SpaceContent(kLobby, "1"));
  temp.Write("server/Android/Lobby/b.bin", "b");
  PublishList(
      {{"version", "2"}, {"files", {{{"file", "b.bin"}, {"md5", SpaceContent::Md5("b")}}}}});
  server.SetFault(ServerPath("b.bin"), Fault::EndlessBody);
  std::atomic<size_t> most_sent{0};
  const auto observing =
      server.SetBodyObserver([&](const std::string&, size_t sent, size_t) { most_sent = sent; });
  Update();
  EXPECT_EQ(recorder.statuses.back(), "5");
  EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "longer than the 262144 bytes allowed"));
  EXPECT_LT(most_sent, 64u << 20);
  EXPECT_FALSE(fs::exists(SpaceFolder(kLobby) / "b.bin"));
  EXPECT_TRUE(Leftovers(SpaceFolder(kLobby)).empty());
}

TEST_F(UpdateTest, AnEndlessFileListIsCutOffAtItsCap) {
  content::UpdateSettings::max_list_bytes = 1 << 20;
  SpaceContent local(kLobby, "1");
  local.Add("a.txt", "old");
  Install(local);
  Publish(SpaceContent(kLobby, "2").Add("a.txt", "new"));
  server.SetFault(ServerPath("Lobby.txt"), Fault::EndlessBody);
  std::atomic<size_t> most_sent{0};
  const auto observing =
      server.SetBodyObserver([&](const std::string&, size_t sent, size_t) { most_sent = sent; });
  Update();
  EXPECT_EQ(recorder.statuses.back(), "5");
  EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "longer than the 1048576 bytes allowed"));
  EXPECT_LT(most_sent, 64u << 20);
  EXPECT_EQ(LocalList(), local.ListText());
}

TEST_F(UpdateTest, AFileThatCannotBeWrittenToItsEndFailsNamingThePathAndKeepsTheOldFile) {
  content::UpdateSettings::download_attempts = 1;
  SpaceContent local(kLobby, "1");
  local.Add("b.bin", "old b");
  Install(local);
  Publish(SpaceContent(kLobby, "2").Add("b.bin", Pattern(64 * 1024, 'f')));
  // A file size limit on this process stands in for a disk that fills up half-way: writes past
  // it fail (with the signal it would raise ignored) as writes to a full disk do.
  rlimit before{};
  getrlimit(RLIMIT_FSIZE, &before);
  const rlimit small{16 * 1024, before.rlim_max};
  const auto previous_handler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  Update();
  setrlimit(RLIMIT_FSIZE, &before);
  signal(SIGXFSZ, previous_handler);
  EXPECT_EQ(recorder.statuses.back(), "5");
  EXPECT_EQ(Local("b.bin"), "old b");
  EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "File too large"));
  EXPECT_TRUE(log->Contains(engine::LogLevel::Error, (SpaceFolder(kLobby) / "b.bin").string()));
  EXPECT_TRUE(Leftovers(SpaceFolder(kLobby)).empty());
}

// Without the file-access override of a privileged user, so that folder permissions hold. The
// override goes before the fixture's threads exist, and threads that earlier tests started (the
// transfer thread) keep theirs: the test runs in a fresh process.
class UnwritableFolderTest : public WithoutFileAccessOverride, public UpdateTest {};

TEST_F(UnwritableFolderTest, EndsInStatusFiveNamingThePathAndKeepsTheOldFile) {
  testing_support::ExpectInAFreshProcess([this] {
    SpaceContent local(kLobby, "1");
    local.Add("sub/b.bin", "old b");
    Install(local);
    Publish(SpaceContent(kLobby, "2").Add("sub/b.bin", "new b"));
    const fs::path folder = SpaceFolder(kLobby) / "sub";
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    Update();
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_EQ(recorder.statuses.back(), "5");
    EXPECT_EQ(Local("sub/b.bin"), "old b");
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "Permission denied"));
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, (folder / "b.bin").string()));
  });
}

TEST_F(UpdateTest, ADownloadWhoseNoticesAreLostEndsInsteadOfWaiting) {
  content::UpdateSettings::download_attempts = 1;
  content::UpdateSettings::connect_timeout_seconds = 0.5;
  content::UpdateSettings::stall_timeout_seconds = 1;
  content::UpdateSettings::silence_margin_seconds = 0.5;
  Install(SpaceContent(kLobby, "1"));
  Publish(SpaceContent(kLobby, "2").Add("b.bin", Pattern(200 * 1024, 's')));
  server.SetFault(ServerPath("b.bin"), Fault::SlowBody);
  server.SetSlowPace(1024, std::chrono::milliseconds(50));
  flow = MakeFlow(std::make_unique<content::DigestRules>());
  flow->OnUpdateResource(kLobby);
  ASSERT_TRUE(RunUntil([&] { return recorder.statuses.size() == 2; }));
  // Another job replaces the worker's handler: the download's notices reach only the views.
  worker->AddEvent(content::ThreadEvent{"Unrelated", {}}, nullptr);
  ASSERT_TRUE(RunUntilEnded(20));
  EXPECT_EQ(recorder.statuses.back(), "5");
  EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "no word from the worker"));
}

TEST_F(UpdateTest, FiveThousandCurrentFilesAreCheckedWithoutHoldingThemOpen) {
  SpaceContent local(kLobby, "1");
  SpaceContent published(kLobby, "2");
  for (int i = 0; i < 5000; ++i) {
    const std::string name = "f" + std::to_string(i % 50) + "/" + std::to_string(i) + ".bin";
    local.Add(name, "content " + std::to_string(i));
    published.Add(name, "content " + std::to_string(i));
  }
  Install(local);
  Publish(published);
  const auto open_files = std::distance(fs::directory_iterator("/proc/self/fd"), {});
  const auto threads = std::distance(fs::directory_iterator("/proc/self/task"), {});
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  // Leaves about 64 free descriptors for 5000 files; a check that kept them open would run out.
  const rlimit narrow{static_cast<rlim_t>(open_files + 64), limit.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &narrow), 0);
  Update();
  setrlimit(RLIMIT_NOFILE, &limit);
  // No status 3, since each file matches its digest, and the list is the single request.
  EXPECT_THAT(recorder.statuses, ElementsAre("2", "4,5000,5000"));
  EXPECT_EQ(server.Requests().size(), 1u);
  EXPECT_LE(std::distance(fs::directory_iterator("/proc/self/task"), {}), threads + 2);
}

TEST_F(UpdateTest, UpdatesFromNginxServingTheSameTree) {
  const auto nginx = testing_support::NginxServer::Find();
  if (!nginx) GTEST_SKIP() << "nginx cannot be found on PATH or in /usr/sbin; install nginx-light";
  testing_support::NginxServer web(*nginx, temp.path() / "server", temp.path() / "nginx");
  core::AppConst::WebUrl = web.base_url();
  SpaceContent local(kLobby, "1.05");
  local.Add("lua/main.lua", "old").Add("same.bin", "same");
  Install(local);
  SpaceContent published(kLobby, "1.10");
  published.Add("lua/main.lua", "print('new')")
      .Add("same.bin", "same")
      .Add("bundles/big.bundle", Pattern(3 << 20, 'n'));
  Publish(published);
  Update();
  EXPECT_THAT(recorder.statuses, ElementsAre("2", "3,0,3", "3,2,3", "4,3,3"));
  EXPECT_EQ(Local("bundles/big.bundle"), Pattern(3 << 20, 'n'));
  EXPECT_EQ(Local("lua/main.lua"), "print('new')");
  EXPECT_THAT(web.AccessLog(), HasSubstr("GET /Android/Lobby/bundles/big.bundle?v="));
  EXPECT_EQ(ready, std::vector<std::string>{kLobby});
}

// Runs the lobby's update in this process against the server at `port` until it ends.
void RunUpdate(const fs::path& root, int port) {
  ContentHost app(root);
  core::AppConst::UpdateMode = true;
  core::AppConst::WebUrl = "http://127.0.0.1:" + std::to_string(port);
  auto flow = app.MakeFlow(std::make_unique<content::DigestRules>());
  flow->OnUpdateResource(kLobby);
  app.RunUntilEnded(60);
  ASSERT_FALSE(app.recorder.statuses.empty());
  EXPECT_EQ(app.recorder.statuses.back(), "4,4,4");
}

// The run to be killed: a fresh run of this executable that runs only the test below, with the
// content root and the server's port in its environment. A child forked from this process
// would inherit the state of threads that earlier tests left and that do not exist in it.
constexpr char kRestartRoot[] = "HALLSHELL_RESTART_ROOT";
constexpr char kRestartPort[] = "HALLSHELL_RESTART_PORT";

TEST(UpdateRestartTest, DISABLED_TheRunToBeKilled) {
  const char* root = std::getenv(kRestartRoot);
  const char* port = std::getenv(kRestartPort);
  if (!root || !port) GTEST_SKIP() << "run only as the restart test's child";
  RunUpdate(root, std::atoi(port));
  _exit(1);  // the kill should have come first
}

pid_t StartTheRunToBeKilled(const fs::path& root, int port) {
  std::vector<std::string> args = {fs::read_symlink("/proc/self/exe").string(),
                                   "--gtest_filter=UpdateRestartTest.DISABLED_TheRunToBeKilled",
                                   "--gtest_also_run_disabled_tests"};
  std::vector<std::string> environment = {std::string(kRestartRoot) + "=" + root.string(),
                                          std::string(kRestartPort) + "=" + std::to_string(port)};
  for (char** entry = environ; *entry; ++entry) environment.emplace_back(*entry);
  const auto pointers = [](std::vector<std::string>& texts) {
    std::vector<char*> list;
    for (std::string& text : texts) list.push_back(text.data());
    list.push_back(nullptr);
    return list;
  };
  std::vector<char*> argv = pointers(args);
  std::vector<char*> envp = pointers(environment);
  const pid_t child = fork();
  if (child == 0) {
    execve(argv[0], argv.data(), envp.data());
    _exit(2);
  }
  return child;
}

TEST(UpdateRestartTest, AfterAKillMidDownloadTheNextStartCompletesWithoutFetchingAFileTwice) {
  testing_support::TempDir temp;
  SpaceContent local(kLobby, "1");
  local.Add("1.bin", "old").Add("2.bin", "old").Add("3.bin", "old").Add("4.bin", "old");
  local.WriteTo(temp.path() / "device/trq" / kLobby);
  SpaceContent published(kLobby, "2");
  for (const char* name : {"1.bin", "2.bin", "3.bin", "4.bin"})
    published.Add(name, Pattern(256 * 1024, name[0]));
  published.Publish(temp.path() / "server");

  std::atomic<pid_t> child{0};
  std::atomic<bool> killed{false};
  {
    ContentServer server(temp.path() / "server");
    server.SetFault(ServerPath("3.bin"), Fault::SlowBody, 1);
    server.SetSlowPace(4096, std::chrono::milliseconds(10));
    const auto observing = server.SetBodyObserver([&](const std::string& path, size_t sent,
                                                      size_t total) {
      if (path == ServerPath("3.bin") && sent >= total / 2 && child > 0 && !killed.exchange(true))
        kill(child, SIGKILL);
    });
    const int port = server.port();
    child = StartTheRunToBeKilled(temp.path(), port);
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child.load());
    ASSERT_TRUE(WIFSIGNALED(status)) << "the first run was not killed mid-download";
    EXPECT_EQ(ReadFile(temp.path() / "device/trq/Lobby/3.bin"), "old");
    EXPECT_EQ(ReadFile(temp.path() / "device/trq/Lobby/Lobby.txt"), local.ListText());

    RunUpdate(temp.path(), port);
    for (const char* name : {"1.bin", "2.bin", "3.bin", "4.bin"}) {
      EXPECT_EQ(server.CompletedCount(ServerPath(name)), 1) << name << " was fetched twice";
      EXPECT_EQ(ReadFile(temp.path() / "device/trq/Lobby" / name), Pattern(256 * 1024, name[0]));
    }
    EXPECT_EQ(server.RequestCount(ServerPath("3.bin")), 2) << "the cut file is fetched again";
  }
  EXPECT_EQ(ReadFile(temp.path() / "device/trq/Lobby/Lobby.txt"), published.ListText());
  EXPECT_TRUE(Leftovers(temp.path() / "device").empty());
}

}  // namespace
}  // namespace content_test
