#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "content/file_list.h"
#include "content/space_locations.h"

namespace content {

// One update run's inputs: the space, its folders, the server's locations and both lists (the
// local one absent when the local list file has no line).
struct SpaceRun {
  std::string space;
  SpaceFolders folders;
  ServerLayout server;
  FileList remote;
  std::optional<FileList> local;
};

// One file to fetch: the index and count its "UpdateMessage" 3 reports, the entry's name, the
// local path it goes to, its location, the MD5 its body must have and the entry's "size" when
// it gives one (the download stops past it).
struct FetchItem {
  int index = 0;
  std::string file;
  std::string local_path;
  std::string location;
  std::string md5;
  std::optional<unsigned long long> size;
};

struct FetchPlan {
  std::vector<FetchItem> items;
  int count = 0;
  // Entries whose "file" could leave the space folder: skipped, and the run ends failed.
  std::vector<std::string> refused;
};

// What differs between the game manager's update and the scripts' updater: which files are
// fetched, how a download is announced, and in which order a current space is reported.
class UpdateRules {
 public:
  virtual ~UpdateRules() = default;
  // The files of the server's list to fetch, in order. Throws std::runtime_error, naming the
  // list and entry, for a list it cannot use.
  virtual FetchPlan Select(const SpaceRun& run) const = 0;
  // "UpdateMessage" 3 and the log line for a download that starts.
  virtual void AnnounceDownload(const FetchItem& item, int count) const = 0;
  // The local content is current: "UpdateMessage" 4, 1, 1 and `ready`, in this updater's order.
  virtual void ReportCurrent(const std::function<void()>& ready) const = 0;
};

// The game manager's rules: every listed file is checked against its digest, and entries naming
// "Build.bat" or that are not objects are passed over.
class DigestRules : public UpdateRules {
 public:
  FetchPlan Select(const SpaceRun& run) const override;
  void AnnounceDownload(const FetchItem& item, int count) const override;
  void ReportCurrent(const std::function<void()>& ready) const override;
};

// The scripts' updater's rules: the server's entries are compared with the local list's (its
// digests are trusted; the disk is checked for presence and size only); progress counts only
// the files fetched. Without a local list (an empty list file) every file on disk is checked
// against the server's digest instead.
class ListCompareRules : public UpdateRules {
 public:
  FetchPlan Select(const SpaceRun& run) const override;
  void AnnounceDownload(const FetchItem& item, int count) const override;
  void ReportCurrent(const std::function<void()>& ready) const override;
};

// "UpdateMessage" with the given array.
void SendUpdateMessage(std::vector<int> data);

}  // namespace content
