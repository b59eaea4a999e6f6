/*
 * Collects assets in a map keyed by entry name and turns them into a zip archive. Finish walks the
 * map twice in the same sorted order, first for the index and then for the bytes, and leaves
 * entries_ unchanged.
 */
#include "engine/bundle/bundle_writer.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/bundle/bundle_format.h"
#include "engine/bundle/safe_path.h"
#include "engine/bundle/zip_writer.h"

namespace engine {

void BundleWriter::Add(AssetKind kind, const std::string& name, std::vector<std::uint8_t> bytes) {
  std::string entry = std::string(AssetKindName(kind)) + "/" + name;
  RequireSafeRelativePath(name, "asset name");
  // The kind is part of the key, so a texture and a font may share a name.
  if (!entries_.emplace(entry, Pending{kind, name, std::move(bytes)}).second)
    throw std::runtime_error(std::string(AssetKindName(kind)) + " '" + name + "' is added twice");
}

std::vector<std::uint8_t> BundleWriter::Finish() const {
  nlohmann::json assets = nlohmann::json::array();
  for (const auto& [entry, pending] : entries_)
    assets.push_back(
        {{"name", pending.name}, {"kind", AssetKindName(pending.kind)}, {"entry", entry}});
  const std::string index =
      nlohmann::json{{"format", kBundleFormatVersion}, {"assets", std::move(assets)}}.dump();
  ZipWriter zip;
  // Asset entries contain a slash and the index name has none, so they cannot collide.
  zip.Add(std::string(kIndexEntry), std::vector<std::uint8_t>(index.begin(), index.end()), true);
  for (const auto& [entry, pending] : entries_) {
    const bool compressed_already =
        pending.kind == AssetKind::Texture || pending.kind == AssetKind::AudioClip;
    zip.Add(entry, pending.bytes, !compressed_already);
  }
  return zip.Finish();
}

}  // namespace engine
