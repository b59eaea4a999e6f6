#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/bundle/asset.h"

namespace engine {

// How content source files are named: the suffix of a file says which kind of asset it is, and
// the file name without that suffix is the asset's name ("cards.png" is the texture "cards",
// "Load.template.json" the template "Load"). The content tool and the built-in resources both
// follow it; docs/content-format.md lists the suffixes.
struct SourceAsset {
  AssetKind kind;
  std::string name;
};

// The asset a source file makes; nullopt when its suffix is not one of an asset kind.
std::optional<SourceAsset> ClassifySourceFile(std::string_view file_name);

// The suffixes of one kind's source files, in lookup order; empty for kinds that have no source
// file (the manifest, which the content tool writes).
std::span<const std::string_view> SourceSuffixes(AssetKind kind);

}  // namespace engine
