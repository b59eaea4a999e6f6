#pragma once

#include <glm/vec4.hpp>
#include <memory>

#include "engine/render/drawable.h"
#include "engine/render/material.h"
#include "engine/skeleton/skeleton_playback.h"

namespace engine {

// A skeleton drawn in the scene at its object's transform: one skeleton unit is `scale` world
// units (100 skeleton units a unit by default), tinted by `color`. Like sprites it is
// transparent and draws by sorting layer, then sorting order, then back to front.
class SkeletonRenderer : public Copyable<SkeletonRenderer, Drawable> {
 public:
  SkeletonRenderer();
  SkeletonRenderer(const SkeletonRenderer& other);

  glm::vec4 color{1.0f};
  float scale = 0.01f;
  int sorting_layer = 0;
  int sorting_order = 0;
  SkeletonPlayback& playback() { return playback_; }

  void Collect(DrawList& list, const ViewInfo& view) override;

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  SkeletonPlayback playback_;
  std::shared_ptr<Material> material_ = Material::DefaultSprite();
};

}  // namespace engine
