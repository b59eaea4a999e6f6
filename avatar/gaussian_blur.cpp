#include "avatar/gaussian_blur.h"

#include <algorithm>

#include "engine/render/material.h"
#include "engine/render/render_texture.h"
#include "engine/render/shader.h"

namespace avatar {

int32_t GaussianBlur::ChangeValue = 0;
float GaussianBlur::ChangeValue2 = 0;
int32_t GaussianBlur::ChangeValue3 = 0;

namespace {
constexpr const char* kDownSampleValue = "_DownSampleValue";
}

void GaussianBlur::OnFirstFrame() {
  ChangeValue = DownSampleNum;
  ChangeValue2 = BlurSpreadSize;
  ChangeValue3 = BlurIterations;
  CurShader = engine::Shader::Find(ShaderName);
}

void GaussianBlur::OnFrame() {
  DownSampleNum = ChangeValue;
  BlurSpreadSize = ChangeValue2;
  BlurIterations = ChangeValue3;
}

void GaussianBlur::OnDisable() {
  CurMaterial.reset();
}

const std::shared_ptr<engine::Material>& GaussianBlur::material() {
  if (!CurMaterial && CurShader)
    CurMaterial = std::make_shared<engine::Material>(CurShader, "GaussianBlur");
  return CurMaterial;
}

void GaussianBlur::OnRenderImage(engine::ImageEffectContext& context,
                                 const engine::RenderTexture& source,
                                 const engine::RenderTexture* destination) {
  if (!CurShader || !material()) {
    context.Blit(source, destination);
    return;
  }
  engine::Material& blur = *CurMaterial;
  // The shift keeps to the bits of an int and never makes an image of no pixels.
  const int shift = std::clamp(DownSampleNum, 0, 30);
  const float f = 1.0f / static_cast<float>(1 << shift);
  blur.SetFloat(kDownSampleValue, BlurSpreadSize * f);
  const int width = std::max(1, source.width() >> shift);
  const int height = std::max(1, source.height() >> shift);
  auto& pool = engine::RenderTexturePool::Get();
  std::shared_ptr<engine::RenderTexture> a = pool.Take(width, height, source.format);
  a->filter = engine::FilterMode::Bilinear;
  context.Blit(source, a.get(), blur, 0);
  for (int i = 0; i < BlurIterations; ++i) {
    blur.SetFloat(kDownSampleValue, BlurSpreadSize * f + static_cast<float>(i));
    std::shared_ptr<engine::RenderTexture> b = pool.Take(width, height, source.format);
    context.Blit(*a, b.get(), blur, 1);
    pool.Release(a);
    a = pool.Take(width, height, source.format);
    context.Blit(*b, a.get(), blur, 2);
    pool.Release(b);
  }
  context.Blit(*a, destination);
  pool.Release(a);
}

}  // namespace avatar
