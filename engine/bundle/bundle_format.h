#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The bundle container: a zip archive whose entry "index.json" lists its assets (name, kind and
// the entry holding the asset's bytes). docs/content-format.md describes it for content authors.
namespace engine {

// The file-name extension of every bundle file, with its leading point. The shell's `ExtName`
// setting and the content tool both take it from here.
inline constexpr std::string_view kBundleExtension = ".bundle";

// The entry of a bundle that lists its assets, and the index's format number.
inline constexpr std::string_view kIndexEntry = "index.json";
inline constexpr int kBundleFormatVersion = 1;

// The name of the manifest asset inside a space's manifest bundle.
inline constexpr std::string_view kManifestAssetName = "manifest";

// Limits that keep a damaged or hostile bundle from exhausting memory: the largest bundle file
// read, the largest single entry (as stored and as unpacked), the most entries, and the largest
// decoded texture.
inline constexpr std::uint64_t kMaxBundleBytes = 512ull << 20;
inline constexpr std::uint64_t kMaxEntryBytes = 64ull << 20;
inline constexpr std::size_t kMaxEntries = 65536;
inline constexpr int kMaxTextureSide = 8192;
inline constexpr std::uint64_t kMaxTexturePixels = 4096ull * 4096ull;

// The deepest nesting accepted in JSON assets (template trees, property values).
inline constexpr int kMaxJsonDepth = 64;

}  // namespace engine
