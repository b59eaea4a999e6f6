#include "core/damaged_space.h"

#include <filesystem>

#include "core/util.h"
#include "engine/bundle/file_io.h"
#include "engine/bundle/safe_path.h"
#include "engine/log.h"

namespace fs = std::filesystem;

namespace core {

void SetLocalFileListAside(const std::string& space, const std::string& failure) {
  if (!engine::IsSafeRelativePath(space) || space.find('/') != std::string::npos) return;
  const std::string list = Util::DataPath() + space + "/" + space + ".txt";
  const std::string aside = list + ".damaged";
  std::error_code ec;
  if (!fs::is_regular_file(list, ec) || fs::file_size(list, ec) == 0 || ec) return;
  try {
    // Renamed first: cut short between the two steps, the space has no list and is copied
    // afresh at the next start, which is as safe.
    fs::rename(list, aside);
    engine::WriteFileAtomically(list, {});
  } catch (const std::exception& e) {
    engine::Log::Error(failure + "; the local file list " + list +
                       " could not be set aside: " + e.what());
    return;
  }
  engine::Log::Warning(failure + "; the local file list " + list + " is set aside as " + aside +
                       ", so the next start checks every file of " + space + " by its digest");
}

}  // namespace core
