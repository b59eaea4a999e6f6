#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/bundle/texture_asset.h"

namespace engine {

// A texture the renderer draws into: a camera's target, or the source and destination of an
// image effect. It is a texture like any other for materials and images; its pixels live on the
// GPU only (the CPU side stays blank).
class RenderTexture : public TextureAsset {
 public:
  RenderTexture(std::string name, int width, int height,
                TextureFormat format = TextureFormat::RGBA32)
      : TextureAsset(std::move(name), width, height, format, false) {}
};

// Temporary render textures for one frame's work (image effects, blurs): taken and released
// within a frame, and reused by size and format, so a steady effect allocates nothing after its
// first frame. Textures not taken for a few frames are let go.
class RenderTexturePool {
 public:
  static RenderTexturePool& Get();

  std::shared_ptr<RenderTexture> Take(int width, int height,
                                      TextureFormat format = TextureFormat::RGBA32);
  void Release(const std::shared_ptr<RenderTexture>& texture);
  // Called once a frame: drops free textures that were not taken for kKeepFrames frames.
  void EndFrame();

  int free_count() const { return static_cast<int>(free_.size()); }
  static constexpr int kKeepFrames = 4;

 private:
  struct Entry {
    std::shared_ptr<RenderTexture> texture;
    long released_frame;
  };
  std::vector<Entry> free_;
  long frame_ = 0;
};

}  // namespace engine
