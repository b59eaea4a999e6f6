#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/bundle/animator_controller_asset.h"
#include "engine/bundle/asset.h"
#include "engine/bundle/sprite_asset.h"

namespace engine {

// The asset of `kind` made from its stored bytes; sprites and atlases find their texture with
// `textures`, animation controllers the clips their states name with `clips`, skeletons their
// atlas with `atlases`. Throws std::runtime_error saying what is wrong when the bytes do not
// decode.
std::shared_ptr<Asset> DecodeAsset(AssetKind kind, std::string name,
                                   std::vector<std::uint8_t> bytes, const TextureLookup& textures,
                                   const ClipLookup& clips = {}, const AtlasLookup& atlases = {});

}  // namespace engine
