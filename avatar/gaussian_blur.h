#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/render/image_effect.h"

namespace engine {
class Material;
class Shader;
}  // namespace engine

namespace avatar {

// A full-screen blur on a camera: the picture is copied down to 1 / 2^DownSampleNum of its size
// (pass 0 of the shader), blurred BlurIterations times (passes 1 and 2, each reading
// "_DownSampleValue"), and drawn back. The three settings follow the class-wide ChangeValue,
// ChangeValue2 and ChangeValue3 every frame, so a script changes every blur at once through
// them. Without its shader the picture passes through unchanged.
class GaussianBlur : public engine::Copyable<GaussianBlur, engine::ImageEffect> {
 public:
  std::string ShaderName = "DIY/GaussianBlur";
  std::shared_ptr<engine::Shader> CurShader;

  static int32_t ChangeValue;
  static float ChangeValue2;
  static int32_t ChangeValue3;

  int32_t DownSampleNum = 2;
  float BlurSpreadSize = 3.0f;
  int32_t BlurIterations = 3;

  // The material made from CurShader on first use; dropped when the blur is disabled.
  const std::shared_ptr<engine::Material>& material();

  void OnRenderImage(engine::ImageEffectContext& context, const engine::RenderTexture& source,
                     const engine::RenderTexture* destination) override;

 protected:
  void OnFirstFrame() override;
  void OnFrame() override;
  void OnDisable() override;

 private:
  std::shared_ptr<engine::Material> CurMaterial;
};

}  // namespace avatar
