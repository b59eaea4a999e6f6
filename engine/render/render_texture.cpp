/*
 * Keeps released render textures in a free list and hands them out again when size and format
 * match exactly. A taken texture leaves the list, so two holders never get the same one.
 */
#include "engine/render/render_texture.h"

#include <algorithm>

namespace engine {

RenderTexturePool& RenderTexturePool::Get() {
  static RenderTexturePool pool;
  return pool;
}

std::shared_ptr<RenderTexture> RenderTexturePool::Take(int width, int height,
                                                       TextureFormat format) {
  auto it = std::find_if(free_.begin(), free_.end(), [&](const Entry& e) {
    return e.texture->width() == width && e.texture->height() == height &&
           e.texture->format == format;
  });
  if (it != free_.end()) {
    auto texture = std::move(it->texture);
    free_.erase(it);
    return texture;
  }
  return std::make_shared<RenderTexture>("temporary", width, height, format);
}

void RenderTexturePool::Release(const std::shared_ptr<RenderTexture>& texture) {
  if (texture) free_.push_back({texture, frame_});
}

void RenderTexturePool::EndFrame() {
  ++frame_;
  // A texture released at frame 10 survives while the counter is at most 14 and goes when it
  // reaches 15.
  std::erase_if(free_, [&](const Entry& e) { return frame_ - e.released_frame > kKeepFrames; });
}

}  // namespace engine
