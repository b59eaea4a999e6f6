/*
 * Turns a JSON manifest into a ManifestAsset and back. Decode checks the format number, then the
 * name and hash of each entry, and hands the list to the constructor, which builds the dependency
 * graph first and the name-to-hash map second. Encode writes the three members per entry that
 * Decode reads, but checks none of them.
 */
#include "engine/bundle/manifest_asset.h"

#include <stdexcept>

#include "engine/bundle/bundle_format.h"
#include "engine/bundle/json_reading.h"
#include "engine/bundle/safe_path.h"

namespace engine {

using json_reading::Json;

// Upper-case digits are refused, so a hash has a single spelling and can be compared as text.
bool IsContentHash(std::string_view text) {
  if (text.size() != 32) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

DependencyGraph ManifestAsset::MakeGraph(const std::vector<Entry>& entries) {
  std::vector<DependencyGraph::Node> nodes;
  nodes.reserve(entries.size());
  for (const Entry& entry : entries) nodes.push_back({entry.name, entry.dependencies});
  return DependencyGraph(std::move(nodes));
}

// graph_ copies the names and dependencies before the body moves names and hashes out of entries.
// Building the graph after that loop would give it moved-from names.
ManifestAsset::ManifestAsset(std::string name, std::vector<Entry> entries)
    : Asset(kKind, std::move(name)), graph_(MakeGraph(entries)) {
  for (Entry& entry : entries) hashes_.emplace(std::move(entry.name), std::move(entry.hash));
}

std::shared_ptr<ManifestAsset> ManifestAsset::Decode(std::string name,
                                                     std::span<const std::uint8_t> json) {
  const Json doc = json_reading::Parse(json);
  json_reading::RequireObject(doc, "a manifest");
  // An absent member reads as 0, so a document without a format is compared as version 0.
  const int format = json_reading::OptionalInt(doc, "format", 0);
  if (format != kBundleFormatVersion)
    throw std::runtime_error("manifest format " + std::to_string(format) + " is not supported");
  std::vector<Entry> entries;
  for (const Json& item : json_reading::OptionalArray(doc, "bundles")) {
    json_reading::RequireObject(item, "each entry of 'bundles'");
    Entry entry{
        json_reading::RequireString(item, "name"), json_reading::RequireString(item, "hash"), {}};
    RequireSafeRelativePath(entry.name, "bundle name");
    if (!IsContentHash(entry.hash))
      throw std::runtime_error("bundle '" + entry.name + "' has the malformed hash '" + entry.hash +
                               "'");
    // Dependencies are only checked to be texts here; the names go to the graph as written.
    for (const Json& dependency : json_reading::OptionalArray(item, "dependencies")) {
      if (!dependency.is_string())
        throw std::runtime_error("bundle '" + entry.name +
                                 "' lists a dependency that is not a text");
      entry.dependencies.push_back(dependency.get<std::string>());
    }
    entries.push_back(std::move(entry));
  }
  return std::make_shared<ManifestAsset>(std::move(name), std::move(entries));
}

std::string ManifestAsset::Encode(const std::vector<Entry>& entries) {
  // Starting from an explicit array makes an empty list come out as [] and not as null.
  Json bundles = Json::array();
  for (const Entry& entry : entries)
    bundles.push_back(
        {{"name", entry.name}, {"hash", entry.hash}, {"dependencies", entry.dependencies}});
  return Json{{"format", kBundleFormatVersion}, {"bundles", std::move(bundles)}}.dump();
}

std::string ManifestAsset::Hash(std::string_view bundle) const {
  auto it = hashes_.find(std::string(bundle));
  return it == hashes_.end() ? std::string() : it->second;
}

}  // namespace engine
