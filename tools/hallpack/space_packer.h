#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tools/hallpack/space_source.h"

namespace hallpack {

// One output file of a space, by its path relative to the space folder.
struct PackedFile {
  std::string path;
  std::vector<std::uint8_t> bytes;
};

// Every file of a packed space: its bundles, the manifest bundle, the script bundles, the
// script configuration bundle and the file list, sorted by path.
struct PackedSpace {
  std::string space;
  std::vector<PackedFile> files;
};

// Decodes each asset of a bundle as the shell will decode it, textures first, so that sprites
// and atlases find theirs among the folder's own. `decoded` gets each asset that decodes, with
// the bytes to store; `failed` each one that does not, with the reason.
using DecodedAsset = std::function<void(const SourceAsset&, const std::shared_ptr<engine::Asset>&,
                                        std::vector<std::uint8_t> bytes)>;
using FailedAsset = std::function<void(const SourceAsset&, const std::string& reason)>;
void DecodeBundle(const BundleSource& bundle, const DecodedAsset& decoded,
                  const FailedAsset& failed);

// Called with a line about each file as it is made ("[3/9] lobby_ui.bundle (2048 bytes)").
using Progress = std::function<void(std::string_view line)>;

// Packs a scanned space. Every asset is decoded as the shell will decode it, so a broken image,
// template or sprite fails here, naming its file. Throws std::runtime_error; equal sources give
// equal bytes.
PackedSpace PackSpace(const SpaceSource& source, const std::string& version,
                      const Progress& progress);

// The file list of a space: one line of JSON, {"files": [{"file", "md5", "size"}], "version"},
// the entries sorted by path, every value a text.
std::string FileListText(const std::string& version, const std::vector<PackedFile>& files);

}  // namespace hallpack
