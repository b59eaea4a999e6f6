#include "tools/hallpack/space_packer.h"

#include <algorithm>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/bundle/asset_decoder.h"
#include "engine/bundle/bundle_format.h"
#include "engine/bundle/bundle_writer.h"
#include "engine/bundle/content_hash.h"
#include "engine/bundle/file_io.h"
#include "engine/bundle/manifest_asset.h"
#include "engine/bundle/shader_asset.h"
#include "engine/bundle/sprite_asset.h"
#include "engine/bundle/texture_asset.h"

namespace hallpack {
namespace {

std::vector<std::uint8_t> Bytes(std::string_view text) {
  return {text.begin(), text.end()};
}

// Makes the files one by one, reporting each.
class Packer {
 public:
  // The total counts the bundles, the script bundles, the configuration, the manifest and the
  // file list.
  Packer(const SpaceSource& source, const Progress& progress)
      : progress_(progress), total_(source.bundles.size() + source.script_bundles.size() + 3) {}

  void Add(std::string path, std::vector<std::uint8_t> bytes) {
    if (progress_)
      progress_("[" + std::to_string(files_.size() + 1) + "/" + std::to_string(total_) + "] " +
                path + " (" + std::to_string(bytes.size()) + " bytes)");
    auto at = std::upper_bound(
        files_.begin(), files_.end(), path,
        [](const std::string& p, const PackedFile& file) { return p < file.path; });
    files_.insert(at, {std::move(path), std::move(bytes)});
  }
  // The files made so far, sorted by path.
  const std::vector<PackedFile>& files() const { return files_; }
  std::vector<PackedFile> Take() { return std::move(files_); }

 private:
  const Progress& progress_;
  std::size_t total_;
  std::vector<PackedFile> files_;
};

std::vector<std::uint8_t> PackBundle(const BundleSource& bundle) {
  engine::BundleWriter writer;
  DecodeBundle(
      bundle,
      [&](const SourceAsset& asset, const std::shared_ptr<engine::Asset>&,
          std::vector<std::uint8_t> bytes) {
        writer.Add(asset.kind, asset.name, std::move(bytes));
      },
      [](const SourceAsset& asset, const std::string& reason) {
        throw std::runtime_error(asset.file.string() + ": " + reason);
      });
  return writer.Finish();
}

std::vector<std::uint8_t> PackScripts(const ScriptBundleSource& bundle) {
  engine::BundleWriter writer;
  for (const auto& script : bundle.scripts)
    writer.Add(engine::AssetKind::Text, script.entry,
               engine::ReadWholeFile(script.file, engine::kMaxEntryBytes));
  return writer.Finish();
}

// The configuration bundle: one text asset listing each script bundle's path relative to the
// data path, one per line.
std::vector<std::uint8_t> PackScriptConfiguration(const SpaceSource& source) {
  std::string lines;
  for (const auto& bundle : source.script_bundles) lines += source.space + "/" + bundle.file + "\n";
  engine::BundleWriter writer;
  writer.Add(engine::AssetKind::Text, source.space + "LuaBundleConfig", Bytes(lines));
  return writer.Finish();
}

std::vector<std::uint8_t> PackManifest(const SpaceSource& source,
                                       const std::vector<PackedFile>& files) {
  std::map<std::string, std::vector<std::string>> dependencies;
  for (const BundleSource& bundle : source.bundles) dependencies[bundle.name] = bundle.dependencies;
  std::vector<engine::ManifestAsset::Entry> entries;
  for (const PackedFile& file : files)
    entries.push_back({file.path, engine::Md5Hex(file.bytes), dependencies[file.path]});
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.name < b.name; });
  // The document is read back as the shell reads it, so a dependency cycle fails here.
  const auto document = Bytes(engine::ManifestAsset::Encode(entries));
  engine::ManifestAsset::Decode(std::string(engine::kManifestAssetName), document);
  engine::BundleWriter writer;
  writer.Add(engine::AssetKind::Manifest, std::string(engine::kManifestAssetName), document);
  return writer.Finish();
}

}  // namespace

void DecodeBundle(const BundleSource& bundle, const DecodedAsset& decoded,
                  const FailedAsset& failed) {
  // Sprites and atlases find their texture among the folder's own textures, and skeletons their
  // atlas among its atlases, which come before them in the assets' kind order.
  static_assert(engine::AssetKind::Texture < engine::AssetKind::Sprite &&
                engine::AssetKind::Texture < engine::AssetKind::SpriteAtlas &&
                engine::AssetKind::SpriteAtlas < engine::AssetKind::Skeleton);
  std::map<std::string, std::shared_ptr<engine::TextureAsset>> textures;
  std::map<std::string, std::shared_ptr<engine::SpriteAtlasAsset>> atlases;
  const engine::TextureLookup lookup = [&](const std::string& name) {
    auto it = textures.find(name);
    return it == textures.end() ? nullptr : it->second;
  };
  const engine::AtlasLookup atlas_lookup = [&](const std::string& name) {
    auto it = atlases.find(name);
    return it == atlases.end() ? nullptr : it->second;
  };
  for (const SourceAsset& asset : bundle.assets) {
    std::shared_ptr<engine::Asset> asset_decoded;
    std::vector<std::uint8_t> bytes;
    try {
      bytes = engine::ReadWholeFile(asset.file, engine::kMaxEntryBytes);
      // A shader is stored with the sources it names from its folder.
      if (asset.kind == engine::AssetKind::Shader)
        bytes = engine::InlineShaderSources(
            bytes, engine::SourcesIn(asset.file.parent_path(), engine::kMaxEntryBytes));
      asset_decoded = engine::DecodeAsset(asset.kind, asset.name, bytes, lookup, {}, atlas_lookup);
    } catch (const std::exception& e) {
      failed(asset, e.what());
      continue;
    }
    if (asset.kind == engine::AssetKind::Texture)
      textures[asset.name] = std::static_pointer_cast<engine::TextureAsset>(asset_decoded);
    if (asset.kind == engine::AssetKind::SpriteAtlas)
      atlases[asset.name] = std::static_pointer_cast<engine::SpriteAtlasAsset>(asset_decoded);
    decoded(asset, asset_decoded, std::move(bytes));
  }
}

std::string FileListText(const std::string& version, const std::vector<PackedFile>& files) {
  nlohmann::json entries = nlohmann::json::array();
  for (const PackedFile& file : files)
    entries.push_back({{"file", file.path},
                       {"md5", engine::Md5Hex(file.bytes)},
                       {"size", std::to_string(file.bytes.size())}});
  return nlohmann::json{{"version", version}, {"files", std::move(entries)}}.dump() + "\n";
}

PackedSpace PackSpace(const SpaceSource& source, const std::string& version,
                      const Progress& progress) {
  Packer packer(source, progress);
  for (const BundleSource& bundle : source.bundles) packer.Add(bundle.name, PackBundle(bundle));
  for (const ScriptBundleSource& bundle : source.script_bundles)
    packer.Add(bundle.file, PackScripts(bundle));
  packer.Add(LowerCase(source.space) + "_config" + std::string(engine::kBundleExtension),
             PackScriptConfiguration(source));
  packer.Add(source.space + std::string(engine::kBundleExtension),
             PackManifest(source, packer.files()));
  packer.Add(source.space + ".txt", Bytes(FileListText(version, packer.files())));
  return {source.space, packer.Take()};
}

}  // namespace hallpack
