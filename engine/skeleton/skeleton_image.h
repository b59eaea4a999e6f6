#pragma once

#include "engine/skeleton/skeleton_playback.h"
#include "engine/ui/graphic.h"

namespace engine {

// A skeleton drawn as a UI graphic on a canvas: the skeleton's origin sits on the element's
// pivot, one skeleton unit is `scale` canvas units, tinted by `color`.
class SkeletonImage : public Copyable<SkeletonImage, Graphic> {
 public:
  SkeletonImage();
  SkeletonImage(const SkeletonImage& other);

  float scale = 1;
  SkeletonPlayback& playback() { return playback_; }

  void Populate(UiDrawContext& context, const UiRect& rect) override;

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  SkeletonPlayback playback_;
};

}  // namespace engine
