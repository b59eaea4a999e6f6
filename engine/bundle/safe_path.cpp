/*
 * Checks a relative name by its text alone, without touching the disk: tests on the whole name
 * come first, then each part between slashes, and the first failure supplies the reason that the
 * throwing variant puts in its message.
 */
#include "engine/bundle/safe_path.h"

#include <stdexcept>

namespace engine {

std::string UnsafeRelativePathReason(std::string_view name) {
  if (name.empty()) return "is empty";
  if (name.front() == '/') return "is an absolute path";
  if (name.find('\\') != std::string_view::npos) return "contains a back-slash";
  if (name.find('\0') != std::string_view::npos) return "contains a NUL character";
  if (name.size() >= 2 && name[1] == ':') return "starts with a drive letter";
  std::size_t start = 0;
  // The last part has no slash after it, so it is checked before the loop returns. "a/../b" passes
  // "a" and is refused at ".."; "a/" is refused for the empty part after its slash.
  while (true) {
    const std::size_t end = name.find('/', start);
    const std::string_view part =
        name.substr(start, end == std::string_view::npos ? name.npos : end - start);
    if (part.empty()) return "has an empty path part";
    if (part == "..") return "climbs out of its folder with \"..\"";
    if (part == ".") return "has a \".\" path part";
    if (end == std::string_view::npos) return {};
    start = end + 1;
  }
}

void RequireSafeRelativePath(std::string_view name, std::string_view what) {
  const std::string reason = UnsafeRelativePathReason(name);
  if (!reason.empty())
    throw std::runtime_error(std::string(what) + " '" + std::string(name) + "' " + reason);
}

}  // namespace engine
