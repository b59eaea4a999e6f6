#include "engine/bundle/font_asset.h"

#include <cstring>
#include <stdexcept>

namespace engine {

std::shared_ptr<FontAsset> FontAsset::Decode(std::string name,
                                             std::span<const std::uint8_t> bytes) {
  // TrueType outlines, OpenType with CFF outlines, Apple TrueType, and font collections.
  static constexpr const char* kSignatures[] = {"\x00\x01\x00\x00", "OTTO", "true", "ttcf"};
  bool known = false;
  for (const char* signature : kSignatures)
    known = known || (bytes.size() >= 4 && std::memcmp(bytes.data(), signature, 4) == 0);
  if (!known) throw std::runtime_error("not a TrueType or OpenType font");
  return std::make_shared<FontAsset>(std::move(name),
                                     std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

}  // namespace engine
