#include "content/content_flow.h"

#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <unordered_map>
#include <vector>

#include "content/download_tracker.h"
#include "content/file_list.h"
#include "content/space_locations.h"
#include "content/update_rules.h"
#include "content/update_settings.h"
#include "core/app_const.h"
#include "core/util.h"
#include "engine/bundle/file_io.h"
#include "engine/bundle/safe_path.h"
#include "engine/device.h"
#include "engine/log.h"
#include "engine/web/web_request.h"
#include "engine/world.h"

namespace fs = std::filesystem;

namespace content {
namespace {

// The spaces with a run in progress: a second request for one of them is refused, so two runs
// never empty or write the same folder at once.
std::set<std::string>& ActiveSpaces() {
  static std::set<std::string> spaces;
  return spaces;
}

class ActiveSpace {
 public:
  explicit ActiveSpace(std::string space) : space_(std::move(space)) {
    ActiveSpaces().insert(space_);
  }
  ~ActiveSpace() { ActiveSpaces().erase(space_); }
  ActiveSpace(const ActiveSpace&) = delete;
  ActiveSpace& operator=(const ActiveSpace&) = delete;

 private:
  std::string space_;
};

// Runs a step that may throw; its error text (which names the paths involved) or empty.
template <class Step>
std::string Attempt(Step&& step) {
  try {
    step();
    return {};
  } catch (const std::exception& e) {
    return e.what();
  }
}

std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string ReadText(const std::string& path) {
  const auto bytes = engine::ReadWholeFile(path, UpdateSettings::max_list_bytes);
  return std::string(bytes.begin(), bytes.end());
}

bool IsAndroid() {
  return engine::Device::Get().platform() == engine::Platform::Android;
}

// A local list that cannot be read as a file list with a version is no better than a missing
// one: the space is copied afresh and checked, rather than failing its update at every start.
// An empty list is usable (the update then checks every file).
bool LocalListUsable(const std::string& path) {
  const std::string error = Attempt([&] {
    const std::string text = ReadText(path);
    if (!text.empty()) ParseFileList(FirstLine(text), path).VersionNumber();
  });
  if (error.empty()) return true;
  engine::Log::Warning(error + "; the space is copied afresh");
  return false;
}

double Now() {
  return engine::World::Get().clock().time();
}

// How many downloads are queued with the worker ahead of the first one still awaited: enough
// that the worker never runs dry between two frames, few enough that a list of any length costs
// little memory.
constexpr size_t kQueuedAhead = 256;

// Hands the tracker's first-notice calls to `announce` while the guard lives.
class AnnounceOnStart {
 public:
  AnnounceOnStart(std::shared_ptr<DownloadTracker> tracker,
                  std::function<void(const std::string&)> announce)
      : tracker_(std::move(tracker)) {
    tracker_->set_on_start(std::move(announce));
  }
  ~AnnounceOnStart() { tracker_->set_on_start(nullptr); }
  AnnounceOnStart(const AnnounceOnStart&) = delete;
  AnnounceOnStart& operator=(const AnnounceOnStart&) = delete;

 private:
  std::shared_ptr<DownloadTracker> tracker_;
};

}  // namespace

struct ContentFlow::RunResult {
  bool failed = false;
  bool aborted = false;
  std::string failed_file;

  void Fail(std::string file, const std::string& why) {
    if (!why.empty()) engine::Log::Error(why);
    failed = true;
    failed_file = std::move(file);
  }
};

void ReportUpdateFailed(const std::string& file) {
  engine::Log::Error("更新失败!>" + file);
  SendUpdateMessage({5});
}

ContentFlow::ContentFlow(engine::Behaviour& runner, std::unique_ptr<UpdateRules> rules, Ready ready)
    : runner_(runner),
      rules_(std::move(rules)),
      ready_(std::move(ready)),
      downloads_(std::make_shared<DownloadTracker>()) {}

ContentFlow::~ContentFlow() = default;

bool ContentFlow::MayStart(const std::string& space) {
  const std::string unsafe = UnsafeSpaceNameReason(space);
  if (!unsafe.empty()) {
    engine::Log::Error("the space name '" + space + "' " + unsafe + "; its content is not touched");
    ReportUpdateFailed(space);
    return false;
  }
  if (ActiveSpaces().count(space)) {
    engine::Log::Warning("the content of " + space + " is already being prepared; request ignored");
    return false;
  }
  return true;
}

void ContentFlow::CheckExtractResource(const std::string& space) {
  if (!MayStart(space)) return;
  const SpaceFolders folders(space);
  if (core::AppConst::UpdateMode) {
    std::error_code ec;
    const bool complete =
        fs::is_directory(folders.space_folder, ec) && fs::is_directory(folders.script_folder, ec) &&
        fs::is_regular_file(folders.local_list, ec) && LocalListUsable(folders.local_list);
    Start(space, !complete);
  } else if (core::AppConst::DebugMode) {
    ready_(space);
  } else {
    Start(space, true);
  }
}

void ContentFlow::OnUpdateResource(const std::string& space) {
  if (MayStart(space)) Start(space, false);
}

void ContentFlow::Start(const std::string& space, bool extract_first) {
  runner_.StartRoutine(Run(space, extract_first));
}

engine::Routine ContentFlow::Run(std::string space, bool extract_first) {
  ActiveSpace active(space);
  RunResult result;
  if (extract_first) co_await Extract(space, result);
  if (!result.failed) co_await Update(space, result);
  if (result.failed) ReportUpdateFailed(result.failed_file);
}

// Copies the shipped content of the space into an emptied space folder, one file per frame. The
// local file list is written last, so a run cut short leaves no list and the next start
// extracts again instead of trusting a half-copied space.
engine::Routine ContentFlow::Extract(const std::string& space, RunResult& result) {
  const SpaceFolders folders(space);
  std::string error = Attempt([&] {
    fs::remove_all(folders.space_folder);
    fs::create_directories(folders.space_folder);
  });
  if (!error.empty()) co_return result.Fail(folders.space_folder, error);

  std::optional<std::string> shipped;
  if (IsAndroid()) {
    auto request = engine::WebRequest::Get(
        folders.shipped_list, UpdateSettings::WebOptions(UpdateSettings::max_list_bytes));
    co_await engine::Completion(request);
    if (request->error().empty()) {
      shipped = request->text();
      co_await engine::NextFrame{};
    } else {
      engine::Log::Info(request->error());
    }
  } else if (fs::is_regular_file(folders.shipped_list)) {
    error = Attempt([&] { shipped = ReadText(folders.shipped_list); });
    if (!error.empty()) co_return result.Fail(folders.shipped_list, error);
  }
  if (!shipped) {
    // Nothing shipped: an empty local list makes the update fetch every file.
    error = Attempt([&] { engine::WriteFileAtomically(folders.local_list, {}); });
    if (!error.empty()) co_return result.Fail(folders.local_list, error);
    engine::Log::Warning(folders.shipped_list + "不存在");
    co_return;
  }

  co_await engine::EndOfFrame{};
  FileList list;
  error = Attempt([&] {
    list = ParseFileList(FirstLine(*shipped), folders.shipped_list);
    list.Files();
  });
  if (!error.empty()) co_return result.Fail(folders.shipped_list, error);
  const auto& files = *list.files;
  const int n = static_cast<int>(files.size());
  std::vector<std::string> refused;
  for (int i = 0; i < n; ++i) {
    std::string file;
    error = Attempt([&] { file = Trim(FileList::Require(files[i].file, "file", i, list.name)); });
    if (!error.empty()) co_return result.Fail(folders.shipped_list, error);
    if (const std::string unsafe = engine::UnsafeRelativePathReason(file); !unsafe.empty()) {
      engine::Log::Error(list.name + " names '" + file + "', which " + unsafe + "; not copied");
      refused.push_back(file);
      continue;
    }
    const std::string source = folders.ShippedFile(file);
    const std::string target = folders.LocalFile(file);
    SendUpdateMessage({1, i, n});
    error = Attempt([&] { fs::create_directories(fs::path(target).parent_path()); });
    if (!error.empty()) co_return result.Fail(target, error);
    if (IsAndroid()) {
      engine::WebRequestOptions options =
          UpdateSettings::WebOptions(UpdateSettings::max_download_bytes);
      options.download_to = target;
      auto request = engine::WebRequest::Get(source, std::move(options));
      co_await engine::Completion(request);
      // A file that cannot be read stays missing; the update fetches it.
      if (!request->error().empty()) engine::Log::Error(request->error());
      co_await engine::NextFrame{};
    } else if (!fs::is_regular_file(source)) {
      engine::Log::Error(source + " is listed but not shipped; the update fetches it");
    } else {
      error = Attempt([&] {
        fs::remove(target);
        fs::copy_file(source, target, fs::copy_options::overwrite_existing);
      });
      if (!error.empty()) co_return result.Fail(target, error);
    }
    co_await engine::EndOfFrame{};
  }
  if (!refused.empty()) co_return result.Fail(refused.front(), {});
  error = Attempt([&] { engine::WriteFileAtomically(folders.local_list, Bytes(*shipped)); });
  if (!error.empty()) co_return result.Fail(folders.local_list, error);
  co_await engine::Seconds{0.1};
}

engine::Routine ContentFlow::Update(const std::string& space, RunResult& result) {
  if (!core::AppConst::UpdateMode) {
    ready_(space);
    co_return;
  }
  SendUpdateMessage({2});
  SpaceRun run{space, SpaceFolders(space), ServerLayout::ForThisRun(), {}, {}};
  auto request = engine::WebRequest::Get(
      run.server.ListLocation(space), UpdateSettings::WebOptions(UpdateSettings::max_list_bytes));
  co_await engine::Completion(request);
  if (!request->error().empty()) co_return result.Fail("", request->error());

  const std::string list_name = space + ".txt";
  const std::string remote_text = request->text();
  bool current = false;
  std::string error = Attempt([&] {
    run.remote = ParseFileList(remote_text, "the server's " + list_name);
    std::string local_text;
    if (fs::exists(run.folders.local_list)) local_text = ReadText(run.folders.local_list);
    if (local_text.empty()) return;  // no line: every listed file is checked
    run.local = ParseFileList(FirstLine(local_text), run.folders.local_list);
    engine::Log::Error(space + " version" + run.remote.version.value_or(""));
    engine::Log::Error(space + " localVersion:" + run.local->version.value_or(""));
    current = run.remote.VersionNumber() <= run.local->VersionNumber();
  });
  if (!error.empty()) co_return result.Fail(list_name, error);
  if (current) {
    rules_->ReportCurrent([&] { ready_(space); });
    co_return;
  }

  FetchPlan plan;
  error = Attempt([&] {
    fs::create_directories(core::Util::DataPath());
    plan = rules_->Select(run);
  });
  if (!error.empty()) co_return result.Fail(list_name, error);
  for (const FetchItem& item : plan.items) {
    // A file in a folder the space does not have yet (a first install) needs the folder.
    error = Attempt([&] { fs::create_directories(fs::path(item.local_path).parent_path()); });
    if (!error.empty()) co_return result.Fail(item.local_path, error);
  }
  co_await FetchAll(plan, result);
  if (result.failed || result.aborted) co_return;
  if (!plan.refused.empty()) co_return result.Fail(plan.refused.front(), {});

  error = Attempt([&] { engine::WriteFileAtomically(run.folders.local_list, Bytes(remote_text)); });
  if (!error.empty()) co_return result.Fail(run.folders.local_list, error);
  co_await engine::EndOfFrame{};
  SendUpdateMessage({4, plan.count, plan.count});
  downloads_->Clear();
  ready_(space);
}

// Downloads the plan's files through the worker, many in flight, and follows their notices,
// which arrive one file after another in list order: a file's "UpdateMessage" 3 is sent at its
// first notice, before any listener hears of it, and as many files are counted finished per
// frame as have arrived. A file that fails is tried again a bounded number of times, after the
// files queued behind it are cancelled, so that they too are heard of only after it. A try also
// ends when the worker has said nothing for longer than any transfer can stay silent, so a lost
// notice cannot hold the run forever.
engine::Routine ContentFlow::FetchAll(const FetchPlan& plan, RunResult& result) {
  const std::vector<FetchItem>& items = plan.items;
  std::unordered_map<std::string, size_t> index_of;
  for (size_t i = 0; i < items.size(); ++i) index_of.emplace(items[i].local_path, i);
  size_t announced = 0;  // items[0, announced) have had their "UpdateMessage" 3
  const AnnounceOnStart announcing(downloads_, [&](const std::string& file) {
    const auto it = index_of.find(file);
    if (it == index_of.end() || it->second < announced) return;
    rules_->AnnounceDownload(items[it->second], plan.count);
    announced = it->second + 1;
  });

  const int attempts = std::max(1, UpdateSettings::download_attempts);
  int attempt = 1;
  size_t done = 0;    // items[0, done) have arrived
  size_t queued = 0;  // items[0, queued) are queued with the worker, or have arrived
  while (done < items.size()) {
    for (; queued < items.size() && queued - done < kQueuedAhead; ++queued) {
      const FetchItem& item = items[queued];
      downloads_->ForgetFailure(item.local_path);
      if (!downloads_->BeginDownload(item.location, item.local_path, item.md5, item.size)) {
        downloads_->CancelQueued();
        co_return result.Fail(item.file, {});
      }
    }
    const FetchItem& next = items[done];
    bool silent = false;
    // A named awaitable: g++ 12 destroys a temporary holding a lambda twice inside co_await.
    engine::Until settled{[&] {
      if (take_abort_ && take_abort_()) return result.aborted = true;
      if (downloads_->IsDownOK(next.local_path) || downloads_->IsDownFailed(next.local_path))
        return true;
      return silent = downloads_->SecondsSinceLastNotice() > UpdateSettings::SilenceLimitSeconds();
    }};
    co_await settled;
    if (result.aborted) {
      downloads_->Clear();
      co_return;
    }
    for (; done < queued && downloads_->IsDownOK(items[done].local_path); ++done) attempt = 1;
    if (done == items.size()) break;
    const FetchItem& failed = items[done];
    if (!silent && !downloads_->IsDownFailed(failed.local_path)) continue;
    if (silent)
      engine::Log::Error("no word from the worker about " + failed.location +
                         "; the try is given up");
    downloads_->CancelQueued();
    if (attempt >= attempts) co_return result.Fail(failed.file, {});
    engine::Log::Warning("downloading " + failed.location + " again (try " +
                         std::to_string(attempt + 1) + " of " + std::to_string(attempts) + ")");
    co_await Pause(UpdateSettings::retry_delay_seconds * attempt, result.aborted);
    if (result.aborted) {
      downloads_->Clear();
      co_return;
    }
    ++attempt;
    queued = done;  // the failed file and every one after it are queued again
  }
}

// Waits `seconds` of frame time, still honouring an abort.
engine::Routine ContentFlow::Pause(double seconds, bool& aborted) {
  const double until = Now() + seconds;
  engine::Until elapsed{[&] {
    if (take_abort_ && take_abort_()) return aborted = true;
    return Now() >= until;
  }};
  co_await elapsed;
}

}  // namespace content
