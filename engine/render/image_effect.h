#pragma once

#include <functional>
#include <memory>

#include "engine/component.h"

namespace engine {

class GlDevice;
class Material;
class RenderTexture;

// What an image effect draws with: full-screen passes of a material from one render texture to
// another (or to the camera's own target when `destination` is null).
class ImageEffectContext {
 public:
  // `bind_destination` binds a render texture, or for null the camera's own target, with the
  // viewport set to cover it.
  ImageEffectContext(GlDevice& device, std::function<void(const RenderTexture*)> bind_destination)
      : device_(device), bind_destination_(std::move(bind_destination)) {}
  // Draws `source` through pass `pass` of `material` (its main texture is `source`) over the
  // whole of `destination`.
  void Blit(const RenderTexture& source, const RenderTexture* destination, const Material& material,
            int pass = 0);
  // Copies `source` unchanged.
  void Blit(const RenderTexture& source, const RenderTexture* destination);

 private:
  GlDevice& device_;
  std::function<void(const RenderTexture*)> bind_destination_;
};

// A camera image effect: a component on the camera's object that receives the camera's picture
// every frame and draws the result into `destination` (null: the camera's target), typically
// with a material pass. Effects on one camera run in component order, each one's result the next
// one's source. Disabled effects are skipped. Effects are behaviours, so an effect can follow
// the frame and its own enabling.
class ImageEffect : public Behaviour {
 public:
  ImageEffect() = default;

  virtual void OnRenderImage(ImageEffectContext& context, const RenderTexture& source,
                             const RenderTexture* destination) = 0;

 protected:
  ImageEffect(const ImageEffect&) = default;
};

}  // namespace engine
