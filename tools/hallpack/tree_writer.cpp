/*
 * Writes results to disk: a packed space as a folder tree, and a folder tree as one zip package.
 * The two functions share no state; WritePackage reads its input back from disk.
 */
#include "tools/hallpack/tree_writer.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "engine/bundle/bundle_format.h"
#include "engine/bundle/file_io.h"
#include "engine/bundle/safe_path.h"
#include "engine/bundle/zip_writer.h"

namespace hallpack {
namespace fs = std::filesystem;

void WriteSpaceFolder(const PackedSpace& space, const fs::path& parent) {
  engine::RequireSafeRelativePath(space.space, "space name");
  // A slash would break the sibling names below: "a/b" would give ".a/b.hallpack-new".
  if (space.space.find('/') != std::string::npos)
    throw std::runtime_error("space name '" + space.space + "' must be a single folder name");
  const fs::path target = parent / space.space;
  const fs::path staging = parent / ("." + space.space + ".hallpack-new");
  const fs::path old = parent / ("." + space.space + ".hallpack-old");
  fs::create_directories(parent);
  fs::remove_all(staging);
  fs::remove_all(old);
  for (const PackedFile& file : space.files) {
    engine::RequireSafeRelativePath(file.path, "output file");
    engine::WriteFileAtomically(staging / file.path, file.bytes);
  }
  // A rename cannot replace a folder that has content, so the earlier tree moves aside first and
  // is deleted only once the new one is in place.
  if (fs::exists(target)) fs::rename(target, old);
  fs::rename(staging, target);
  fs::remove_all(old);
}

void WritePackage(const std::filesystem::path& shipped, const std::filesystem::path& package) {
  std::vector<std::filesystem::path> files;
  for (auto& entry : std::filesystem::recursive_directory_iterator(shipped))
    if (entry.is_regular_file()) files.push_back(entry.path());
  // Directory iteration has no fixed order; sorting gives the same tree the same entry order.
  std::sort(files.begin(), files.end());
  engine::ZipWriter zip;
  for (const auto& file : files)
    zip.Add("assets/" + std::filesystem::relative(file, shipped).generic_string(),
            engine::ReadWholeFile(file, engine::kMaxBundleBytes), true);
  engine::WriteFileAtomically(package, zip.Finish());
}

}  // namespace hallpack
