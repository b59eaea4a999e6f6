// What the scripts touch of drawing, under the module "Engine": UI images, sprite renderers,
// the materials renderers draw with, render textures and the camera's viewport rectangle.
#include <cstdio>
#include <glm/vec2.hpp>
#include <memory>
#include <string>

#include "engine/bundle/sprite_asset.h"
#include "engine/bundle/texture_asset.h"
#include "engine/physics/camera.h"
#include "engine/render/material.h"
#include "engine/render/render_texture.h"
#include "engine/render/shader.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "scripting/bind/area.h"

namespace {

using namespace scripting::bind;
using engine::Material;

// Shared by each registration below, so changing it moves all these types to another script module
// at once.
constexpr const char* kEngine = "Engine";

}  // namespace

HALLSHELL_BINDINGS(scripting_render) {
  registry.Value<engine::ViewportRect>("ViewportRect", kEngine)
      .Factory(
          [](float x, float y, float width, float height) {
            return engine::ViewportRect{x, y, width, height};
          },
          {"x", "y", "width", "height"})
      .Field("x", &engine::ViewportRect::x)
      .Field("y", &engine::ViewportRect::y)
      .Field("width", &engine::ViewportRect::width)
      .Field("height", &engine::ViewportRect::height)
      .ToString([](const engine::ViewportRect& r) {
        char text[128];
        std::snprintf(text, sizeof text, "(x:%.3f, y:%.3f, width:%.3f, height:%.3f)", r.x, r.y,
                      r.width, r.height);
        return std::string(text);
      })
      .Doc("A camera's viewport in fractions of the screen, from the bottom-left.");

  registry.Class<engine::Shader, engine::Object>("Shader", kEngine)
      .Static("Find", &engine::Shader::Find, {"name"})
      .Property("renderQueue", &engine::Shader::render_queue)
      .Doc("A shader found by name: a built-in one or a content shader that is loaded.");

  registry.Class<Material, engine::Object>("RenderMaterial", kEngine)
      .Property(
          "renderQueue", [](const Material& m) { return m.render_queue; },
          [](Material& m, int32_t queue) { m.render_queue = queue; })
      .Property("shaderName", [](const Material& m) { return m.shader()->name(); })
      .Property(
          "color", [](const Material& m) { return m.GetColor(Material::kColor); },
          [](Material& m, const glm::vec4& c) { m.SetColor(Material::kColor, c); })
      .Property(
          "mainTextureOffset",
          [](const Material& m) {
            const auto* slot = m.GetTexture(Material::kMainTexture);
            return slot ? slot->offset : glm::vec2(0.0f);
          },
          [](Material& m, const glm::vec2& offset) {
            m.SetTextureOffset(Material::kMainTexture, offset);
          })
      .Method("SetTextureOffset",
              [](Material& m, const std::string& name, const glm::vec2& offset) {
                m.SetTextureOffset(name, offset);
              },
              {"name", "offset"})
      .Method("SetTextureScale",
              [](Material& m, const std::string& name, const glm::vec2& tiling) {
                m.SetTextureScale(name, tiling);
              },
              {"name", "scale"})
      .Method(
          "SetTexture",
          [](Material& m, const std::string& name,
             const std::shared_ptr<engine::TextureAsset>& texture) { m.SetTexture(name, texture); },
          {"name", "texture"})
      .Method("SetFloat", &Material::SetFloat, {"name", "value"})
      .Method("GetFloat",
              [](const Material& m, const std::string& name) { return m.GetFloat(name); }, {"name"})
      .Method("SetColor", &Material::SetColor, {"name", "value"})
      .Doc(
          "The material a renderer draws with: its shader, render queue and properties "
          "(textures with offset and tiling, colours, numbers). Engine.Material is the "
          "description a bundle holds.");

  registry.Class<engine::RenderTexture, engine::TextureAsset>("RenderTexture", kEngine)
      .Factory(
          [](int32_t width, int32_t height) {
            return std::make_shared<engine::RenderTexture>("render texture", width, height);
          },
          {"width", "height"})
      .Doc("A texture cameras draw into; images and materials show it like any texture.");

  registry.Class<engine::Graphic, engine::Component>("Graphic", kEngine)
      .Field("color", &engine::Graphic::color)
      .Field("enabled", &engine::Graphic::enabled)
      .Doc("A UI element that draws in its rectangle: images, raw images and text.");
  registry.Class<engine::Image, engine::Graphic>("Image", kEngine)
      .Addable()
      .Property(
          "sprite", [](const engine::Image& i) { return i.sprite; },
          [](engine::Image& i, const std::shared_ptr<engine::SpriteAsset>& sprite) {
            i.sprite = sprite;
          })
      .Doc("A sprite, or a plain colour without one, drawn in the element's rectangle.");
  registry.Class<engine::RawImage, engine::Graphic>("RawImage", kEngine)
      .Addable()
      .Property(
          "texture", [](const engine::RawImage& i) { return i.texture; },
          [](engine::RawImage& i, const std::shared_ptr<engine::TextureAsset>& texture) {
            i.texture = texture;
          })
      .Doc("A texture drawn in the element's rectangle.");

  using engine::SpriteRenderer;
  registry.Class<SpriteRenderer, engine::Component>("SpriteRenderer", kEngine)
      .Addable()
      .Property(
          "sprite", [](const SpriteRenderer& r) { return r.sprite; },
          [](SpriteRenderer& r, const std::shared_ptr<engine::SpriteAsset>& sprite) {
            r.sprite = sprite;
          })
      .Field("color", &SpriteRenderer::color)
      .Property(
          "enabled", [](const SpriteRenderer& r) { return r.enabled; },
          [](SpriteRenderer& r, bool enabled) { r.enabled = enabled; })
      .Field("flipX", &SpriteRenderer::flip_x)
      .Field("flipY", &SpriteRenderer::flip_y)
      .Field("sortingOrder", &SpriteRenderer::sorting_order)
      .Field("sortingLayer", &SpriteRenderer::sorting_layer)
      .Property(
          "sharedMaterial", [](const SpriteRenderer& r) { return r.shared_material(); },
          [](SpriteRenderer& r, const std::shared_ptr<Material>& m) { r.set_shared_material(m); })
      .Property("material", [](SpriteRenderer& r) { return r.material(); })
      .Doc(
          "Draws a sprite in the scene, by sorting layer, then sorting order (higher on top). "
          "material is the renderer's own instance (made on first use); sharedMaterial is "
          "shared with other renderers.");
}
