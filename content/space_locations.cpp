/*
 * Builds the local paths and the server locations of a game space by joining strings. SpaceFolders
 * derives its paths from one space name, which UnsafeSpaceNameReason can check beforehand. A
 * ServerLayout fixes base, platform folder and token when it is made, so the locations taken from
 * one layout share one token.
 */
#include "content/space_locations.h"

#include <cctype>
#include <cstdio>

#include "core/app_const.h"
#include "core/util.h"
#include "engine/bundle/safe_path.h"

namespace content {
namespace {

bool IsUnreservedInUrlPath(unsigned char c) {
  return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
}

// Works byte by byte: "a b" becomes "a%20b" and the byte 0xE9 becomes "%E9", while "/" stays as
// the folder separator. "?" and "#" are encoded, so a file name cannot start the query ahead of
// "?v="; "%" becomes "%25", so the path must not be encoded already.
std::string PercentEncodePath(const std::string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(path.size());
  for (unsigned char c : path) {
    if (IsUnreservedInUrlPath(c)) {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      encoded += kHex[c >> 4];
      encoded += kHex[c & 15];
    }
  }
  return encoded;
}

}  // namespace

// Members are initialised in the order the struct declares them, so space_folder and
// shipped_folder must stay declared ahead of the paths built from them.
SpaceFolders::SpaceFolders(const std::string& space)
    : space(space),
      space_folder(core::Util::DataPath() + space + "/"),
      script_folder(space_folder + "lua/"),
      local_list(space_folder + space + ".txt"),
      shipped_folder(core::Util::AppContentPath() + space + "/"),
      shipped_list(shipped_folder + space + ".txt") {}

std::string UnsafeSpaceNameReason(const std::string& space) {
  if (space.find('/') != std::string::npos) return "has more than one path part";
  return engine::UnsafeRelativePathReason(space);
}

ServerLayout::ServerLayout(std::string base, std::string platform_folder, std::string token)
    : base_(std::move(base)),
      platform_folder_(std::move(platform_folder)),
      token_(std::move(token)) {}

ServerLayout ServerLayout::ForThisRun() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return ServerLayout(core::AppConst::WebUrl, PlatformFolder(core::AppConst::MobileSysType),
                      VersionToken(local));
}

std::string ServerLayout::ListLocation(const std::string& space) const {
  return base_ + "/" + platform_folder_ + "/" + space + "/" + space + ".txt?v=" + token_;
}

std::string ServerLayout::FileLocation(const std::string& space, const std::string& file) const {
  return base_ + "/" + platform_folder_ + "/" + space + "/" + PercentEncodePath(file) +
         "?v=" + token_;
}

std::string PlatformFolder(std::uint32_t mobile_sys_type) {
  return mobile_sys_type == 2 ? "iOS" : "Android";
}

std::string VersionToken(const std::tm& t) {
  // Hours 0 and 12 both give 12, and hour 13 gives 1.
  const int hour12 = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
  char token[32];
  std::snprintf(token, sizeof token, "%04d%02d%02d%02d%02d%02d", t.tm_year + 1900, t.tm_min,
                t.tm_mday, hour12, t.tm_min, t.tm_sec);
  return token;
}

}  // namespace content
