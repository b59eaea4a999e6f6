#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "engine/animation/animation_clip.h"
#include "engine/bundle/asset.h"

namespace engine {

// A clip written in our JSON clip format (docs/content-format.md): transform curves by object
// path, events and a wrap mode.
class AnimationClipAsset : public Asset {
 public:
  static constexpr AssetKind kKind = AssetKind::AnimationClip;

  AnimationClipAsset(std::string name, std::shared_ptr<const AnimationClip> clip)
      : Asset(kKind, std::move(name)), clip_(std::move(clip)) {}
  // Decodes {"length", "wrapMode", "curves": [{"path", "property", "keys": [{"time", "value",
  // "interpolation", "inSlope", "outSlope"}]}], "events": [{"time", "method", "parameter"}]};
  // throws std::runtime_error saying which curve, key or event is wrong. The clip is named after
  // the asset.
  static std::shared_ptr<AnimationClipAsset> Decode(std::string name,
                                                    std::span<const std::uint8_t> json);

  const std::shared_ptr<const AnimationClip>& clip() const { return clip_; }

 private:
  std::shared_ptr<const AnimationClip> clip_;
};

}  // namespace engine
