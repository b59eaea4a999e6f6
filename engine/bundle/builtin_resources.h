#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/bundle/asset_store.h"

namespace engine {

// The read-only assets shipped with the application: a folder of source files named as
// source_naming.h says, addressed by path and kind. The template "Local/Load" is the file
// Local/Load.template.json under the root; a sprite names its texture relative to its own
// folder. Paths that are not safe relative paths are refused with an error line.
class BuiltinResources : public AssetStore {
 public:
  explicit BuiltinResources(std::filesystem::path root) : root_(std::move(root)) {}

  // The folder "resources" beside the running program, where the build puts the repository's
  // resources/ folder, unless a development run set another.
  static std::filesystem::path DefaultRoot();
  static void SetDefaultRoot(std::filesystem::path root);

  const std::filesystem::path& root() const { return root_; }
  std::string label() const override { return "built-in resources at " + root_.string(); }
  // Paths of every resource of the kind, in the whole store, sorted.
  std::vector<std::string> AssetNames(AssetKind kind) const override;
  // Every resource of the kind directly inside `folder` (a path like "Local"), sorted by path.
  std::vector<std::shared_ptr<Asset>> LoadAllIn(std::string_view folder, AssetKind kind);

 protected:
  std::optional<std::vector<std::uint8_t>> ReadStored(AssetKind kind,
                                                      std::string_view path) override;
  std::string TextureName(std::string_view asset, std::string_view texture) const override;

 private:
  std::vector<std::string> Paths(const std::filesystem::path& folder, AssetKind kind,
                                 bool recursive) const;

  std::filesystem::path root_;
};

}  // namespace engine
