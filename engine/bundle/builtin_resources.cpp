#include "engine/bundle/builtin_resources.h"

#include <algorithm>

#include "engine/bundle/bundle_format.h"
#include "engine/bundle/file_io.h"
#include "engine/bundle/safe_path.h"
#include "engine/bundle/shader_asset.h"
#include "engine/bundle/source_naming.h"
#include "engine/log.h"

namespace engine {

namespace {

std::filesystem::path& RootOverride() {
  static std::filesystem::path root;
  return root;
}

}  // namespace

void BuiltinResources::SetDefaultRoot(std::filesystem::path root) {
  RootOverride() = std::move(root);
}

std::filesystem::path BuiltinResources::DefaultRoot() {
  if (!RootOverride().empty()) return RootOverride();
  std::error_code ec;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
  return (ec ? std::filesystem::current_path(ec) : program.parent_path()) / "resources";
}

std::optional<std::vector<std::uint8_t>> BuiltinResources::ReadStored(AssetKind kind,
                                                                      std::string_view path) {
  // Comes before the join below because an absolute right operand would replace root_ altogether.
  RequireSafeRelativePath(path, "resource path");
  // The first suffix with a regular file wins, so the order of the suffixes decides between files
  // that share a path.
  for (std::string_view suffix : SourceSuffixes(kind)) {
    const std::filesystem::path file = root_ / (std::string(path) + std::string(suffix));
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) continue;
    auto bytes = ReadWholeFile(file, kMaxEntryBytes);
    // A shader's sources are the files beside it that it names.
    if (kind == AssetKind::Shader)
      return InlineShaderSources(bytes, SourcesIn(file.parent_path(), kMaxEntryBytes));
    return bytes;
  }
  return std::nullopt;
}

std::string BuiltinResources::TextureName(std::string_view asset, std::string_view texture) const {
  const auto slash = asset.rfind('/');
  if (slash == std::string_view::npos) return std::string(texture);
  // Keeps the slash: asset "ui/star" with texture "sheet" gives "ui/sheet". An asset at the root
  // uses the texture name unchanged.
  return std::string(asset.substr(0, slash + 1)) + std::string(texture);
}

std::vector<std::string> BuiltinResources::Paths(const std::filesystem::path& folder,
                                                 AssetKind kind, bool recursive) const {
  std::vector<std::string> paths;
  std::error_code ec;
  auto add = [&](const std::filesystem::directory_entry& entry) {
    if (!entry.is_regular_file(ec)) return;
    const auto asset = ClassifySourceFile(entry.path().filename().string());
    if (!asset || asset->kind != kind) return;
    // Relative to root_ even when a subfolder is scanned, since Load expects full resource paths.
    // For a file directly in the root the relative folder is ".", and normalising turns "./star"
    // into "star".
    const auto relative = entry.path().parent_path().lexically_relative(root_) / asset->name;
    paths.push_back(relative.lexically_normal().generic_string());
  };
  if (recursive)
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ec)) add(entry);
  else
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) add(entry);
  // Directory iteration has no specified order, and unique removes only neighbouring duplicates.
  // Duplicates arise when two files differ only in suffixes of the same kind.
  std::sort(paths.begin(), paths.end());
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
  return paths;
}

std::vector<std::string> BuiltinResources::AssetNames(AssetKind kind) const {
  return Paths(root_, kind, true);
}

std::vector<std::shared_ptr<Asset>> BuiltinResources::LoadAllIn(std::string_view folder,
                                                                AssetKind kind) {
  // Checked here as well as in ReadStored, because Paths would scan the folder before any single
  // asset is read.
  const std::string reason = UnsafeRelativePathReason(folder);
  if (!reason.empty()) {
    Log::Error(label() + ": resource folder '" + std::string(folder) + "' " + reason);
    return {};
  }
  return LoadEach(kind, Paths(root_ / std::string(folder), kind, false));
}

}  // namespace engine
