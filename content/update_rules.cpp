/*
 * Decides which files of a space must be downloaded by walking the server's list in order and
 * comparing each entry with the device. One rule set hashes the files on disk; the other compares
 * list against list and hashes only when there is no local list. Both send entry names through the
 * same path check and build their items with the same helper. Selecting only reads the disk and
 * fills a plan, while the other methods log and send progress messages.
 */
#include "content/update_rules.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <set>
#include <stdexcept>

#include "core/facade.h"
#include "core/message.h"
#include "core/util.h"
#include "engine/bundle/safe_path.h"
#include "engine/log.h"

namespace fs = std::filesystem;

namespace content {
namespace {

// The entry's trimmed "file", or nothing (with an error logged and the name kept in `refused`)
// when it could reach outside the space folder.
std::optional<std::string> SafeFileName(const FileEntry& entry, size_t index, const SpaceRun& run,
                                        std::vector<std::string>& refused) {
  // The trimmed name is the one checked, returned and later used for both the local path and the
  // location, so what is checked is what is written.
  const std::string file = Trim(FileList::Require(entry.file, "file", index, run.remote.name));
  const std::string reason = engine::UnsafeRelativePathReason(file);
  if (reason.empty()) return file;
  engine::Log::Error("entry " + std::to_string(index) + " of " + run.remote.name + " names '" +
                     file + "', which " + reason + "; it is skipped and the update fails");
  refused.push_back(file);
  return std::nullopt;
}

// `index` is the caller's choice: the position in the server's list for DigestRules, the position
// in the plan for ListCompareRules. The size stays empty both when the entry has none and when its
// text cannot be parsed.
FetchItem MakeItem(const SpaceRun& run, int index, const std::string& file, const std::string& md5,
                   const FileEntry& entry) {
  return {index,
          file,
          run.folders.LocalFile(file),
          run.server.FileLocation(run.space, file),
          md5,
          entry.size ? ParseSize(*entry.size) : std::nullopt};
}

}  // namespace

void SendUpdateMessage(std::vector<int> data) {
  core::AppFacade::Instance().SendMessageCommand(core::NotiConst::UPDATE_MESSAGE,
                                                 std::vector<int32_t>(data.begin(), data.end()));
}

FetchPlan DigestRules::Select(const SpaceRun& run) const {
  const auto& files = run.remote.Files();
  FetchPlan plan;
  // Counts the whole list, skipped and current entries included, to match the list positions used
  // as indexes: if only entry 7 of 10 differs, the message is {3, 7, 10}.
  plan.count = static_cast<int>(files.size());
  std::set<std::string> planned;
  for (size_t i = 0; i < files.size(); ++i) {
    const FileEntry& entry = files[i];
    if (!entry.is_object) continue;
    // A substring test, so "tools/Build.bat.txt" is passed over too. It comes before the path
    // check, so such an entry is not added to `refused`.
    if (FileList::Require(entry.file, "file", i, run.remote.name).find("Build.bat") !=
        std::string::npos)
      continue;
    const auto file = SafeFileName(entry, i, run, plan.refused);
    // Only files already planned count as repeats; one found current is checked again if a later
    // entry names it.
    if (!file || planned.count(*file)) continue;
    const std::string md5 = Trim(FileList::Require(entry.md5, "md5", i, run.remote.name));
    FetchItem item = MakeItem(run, static_cast<int>(i), *file, md5, entry);
    // The comparison is exact, case included: a digest written in capitals is fetched again.
    if (fs::exists(item.local_path) && core::Util::md5file(item.local_path) == md5) continue;
    planned.insert(*file);
    plan.items.push_back(std::move(item));
  }
  return plan;
}

void DigestRules::AnnounceDownload(const FetchItem& item, int count) const {
  engine::Log::Info(item.location);
  SendUpdateMessage({3, item.index, count});
}

void DigestRules::ReportCurrent(const std::function<void()>& ready) const {
  // `ready` runs before the message, so if it throws, no message is sent. ListCompareRules uses
  // the opposite order.
  ready();
  SendUpdateMessage({4, 1, 1});
}

FetchPlan ListCompareRules::Select(const SpaceRun& run) const {
  const auto& files = run.remote.Files();
  std::vector<FileEntry> no_entries;
  // A local list that exists but has no files counts as empty, so every usable entry is fetched
  // without hashing. That differs from an absent list, which leads to the digest check below.
  const auto& local_files = run.local && run.local->files ? *run.local->files : no_entries;
  FetchPlan plan;
  std::set<std::string> planned;
  for (size_t i = 0; i < files.size(); ++i) {
    const FileEntry& entry = files[i];
    if (!entry.is_object)
      throw std::runtime_error("entry " + std::to_string(i) + " of " + run.remote.name +
                               " is not an object");
    const std::string& name = FileList::Require(entry.file, "file", i, run.remote.name);
    const auto file = SafeFileName(entry, i, run, plan.refused);
    if (!file) continue;
    if (planned.count(name))
      throw std::runtime_error(run.remote.name + " names " + name + " twice");
    const std::string md5 = Trim(FileList::Require(entry.md5, "md5", i, run.remote.name));
    // The index is the item's place in the plan: if entries 0, 2 and 5 differ, they get 0, 1 and
    // 2, with a count of 3.
    FetchItem item = MakeItem(run, static_cast<int>(plan.items.size()), *file, md5, entry);
    // Names are matched untrimmed, and a local entry without a name matches nothing.
    auto local = std::find_if(local_files.begin(), local_files.end(),
                              [&](const FileEntry& e) { return e.is_object && e.file == name; });
    // A name absent from the local list is fetched outright; the checks below decide the other
    // cases.
    bool fetch = local == local_files.end();
    if (!run.local) {
      // No local list at all (a space set aside as damaged, or a first install cut short):
      // what is on disk is checked by its digest, so only what differs is fetched.
      fetch = !fs::exists(item.local_path) || core::Util::md5file(item.local_path) != md5;
    } else if (!fetch && !fs::exists(item.local_path)) {
      engine::Log::Error(name + " 本地文件不存在，需要更新");
      fetch = true;
    } else if (!fetch) {
      // The server's size is required only here, for a file that is both listed locally and
      // present on disk.
      const auto size = ParseSize(FileList::Require(entry.size, "size", i, run.remote.name));
      if (!size)
        throw std::runtime_error("entry " + std::to_string(i) + " of " + run.remote.name +
                                 " has a \"size\" that is not a number of bytes");
      // With an error code, file_size returns the largest unsigned value instead of throwing, so
      // an unreadable size counts as a difference and the file is fetched. When sizes agree, the
      // two lists' digests are compared without hashing the file, and a missing local digest
      // counts as empty.
      std::error_code ec;
      if (fs::file_size(item.local_path, ec) != *size) {
        engine::Log::Error(name + " 大小不同，需要更新");
        fetch = true;
      } else if (md5 != Trim(local->md5.value_or(""))) {
        engine::Log::Error(name + " MD5不同，需要更新");
        fetch = true;
      }
    }
    if (!fetch) continue;
    planned.insert(name);
    plan.items.push_back(std::move(item));
  }
  // Set after the loop, because only fetched files count towards progress.
  plan.count = static_cast<int>(plan.items.size());
  return plan;
}

void ListCompareRules::AnnounceDownload(const FetchItem& item, int count) const {
  SendUpdateMessage({3, item.index, count});
  engine::Log::Error("下载:" + item.location);
}

void ListCompareRules::ReportCurrent(const std::function<void()>& ready) const {
  SendUpdateMessage({4, 1, 1});
  ready();
}

}  // namespace content
