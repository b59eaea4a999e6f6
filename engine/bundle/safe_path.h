#pragma once

#include <string>
#include <string_view>

namespace engine {

// Why a relative name is refused, or empty when it is safe: a safe name is not empty, is not
// absolute, has no back-slash, no NUL, no empty part and no part "." or "..", so joined to a
// folder it always stays inside that folder.
std::string UnsafeRelativePathReason(std::string_view name);

inline bool IsSafeRelativePath(std::string_view name) {
  return UnsafeRelativePathReason(name).empty();
}

// Throws std::runtime_error "<what> '<name>' <reason>" when the name is not safe.
void RequireSafeRelativePath(std::string_view name, std::string_view what);

}  // namespace engine
