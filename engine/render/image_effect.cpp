/*
 * Draws full-screen passes by sending a one-quad list through the device, with the source as main
 * texture.
 */
#include "engine/render/image_effect.h"

#include "engine/render/draw_list.h"
#include "engine/render/gl_device.h"
#include "engine/render/material.h"
#include "engine/render/render_texture.h"

namespace engine {

void ImageEffectContext::Blit(const RenderTexture& source, const RenderTexture* destination,
                              const Material& material, int pass) {
  // Must precede DrawPass, which draws into whichever framebuffer is bound.
  bind_destination_(destination);
  // One quad over the whole target, in clip space.
  const Quad quad = Quad::Rect({-1, -1}, {1, 1}, {0, 0}, {1, 1}, glm::vec4(1.0f));
  DrawList list;
  list.AddQuads(DrawOrder{}, material, &source, std::span(&quad, 1));
  // With identity matrices the quad's corners are already clip coordinates.
  device_.DrawPass(list, glm::mat4(1.0f), pass);
}

void ImageEffectContext::Blit(const RenderTexture& source, const RenderTexture* destination) {
  // Made on the first call and shared by later copies.
  static const auto copy = std::make_shared<Material>(Shader::Find("Hidden/BlitCopy"), "blit");
  Blit(source, destination, *copy);
}

}  // namespace engine
