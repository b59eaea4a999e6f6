#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace content {

// Where a game space's content lives: in the data path (writable) and in the shipped content.
struct SpaceFolders {
  explicit SpaceFolders(const std::string& space);

  std::string space;
  std::string space_folder;    // data path + space + "/"
  std::string script_folder;   // space folder + "lua/"
  std::string local_list;      // space folder + space + ".txt"
  std::string shipped_folder;  // shipped-content location + space + "/"
  std::string shipped_list;    // shipped space folder + space + ".txt"

  std::string LocalFile(const std::string& file) const { return space_folder + file; }
  std::string ShippedFile(const std::string& file) const { return shipped_folder + file; }
};

// Why a space name cannot name a folder of the data path, or empty when it can: a space is one
// plain folder name, since its folder is deleted and rebuilt by the extraction.
std::string UnsafeSpaceNameReason(const std::string& space);

// The update server's locations for one update run: the base `WebUrl`, the platform folder and
// the run's token, which keeps caches from answering with an earlier run's copy.
class ServerLayout {
 public:
  ServerLayout(std::string base, std::string platform_folder, std::string token);
  // The layout for a run starting now, from the current settings and the local time.
  static ServerLayout ForThisRun();

  // "{0}/{1}/{2}/{2}.txt?v={3}"
  std::string ListLocation(const std::string& space) const;
  // "{0}/{1}/{2}/{3}?v={4}", with the file's bytes that a URL cannot carry percent-encoded.
  std::string FileLocation(const std::string& space, const std::string& file) const;

  const std::string& token() const { return token_; }

 private:
  std::string base_;
  std::string platform_folder_;
  std::string token_;
};

// "iOS" for the system type 2, "Android" for any other.
std::string PlatformFolder(std::uint32_t mobile_sys_type);
// The 14-digit run token: 4-digit year, then minute, day of month, hour on the 12-hour clock,
// minute and second, two digits each.
std::string VersionToken(const std::tm& local_time);

}  // namespace content
