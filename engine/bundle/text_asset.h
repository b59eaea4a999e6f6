#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/bundle/asset.h"

namespace engine {

// Bytes shipped as they are (scripts, configuration lists, data), readable as text.
class TextAsset : public Asset {
 public:
  static constexpr AssetKind kKind = AssetKind::Text;

  TextAsset(std::string name, std::vector<std::uint8_t> bytes)
      : Asset(kKind, std::move(name)), bytes_(std::move(bytes)) {}

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  std::string_view text() const {
    return {reinterpret_cast<const char*>(bytes_.data()), bytes_.size()};
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace engine
