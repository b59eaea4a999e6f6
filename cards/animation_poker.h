#pragma once

#include <cstdint>
#include <memory>

#include "engine/animation/clip_animation.h"
#include "engine/component.h"
#include "engine/object.h"
#include "engine/render/material.h"

namespace cards {

// A modelled 3D card with a canned turn-over: it shows a face by moving the texture window of
// its face material ("_MainTex" of the child "Group001/pai_front") over a 13 x 5 face sheet, and
// plays its object's default clip (the turn, "Take 001") or changes that clip's speed.
class AnimationPoker : public engine::Copyable<AnimationPoker, engine::Behaviour> {
 public:
  std::shared_ptr<engine::Material> m_material;
  engine::Ref<engine::ClipAnimation> m_animation;
  int32_t cardData = 0;

  // Throws std::runtime_error when the model has no renderer at "Group001/pai_front".
  void SetCardDataAni(int32_t value, int32_t clr);
  void TurnCardAni();
  void SetAnimationSpeed(float speed);
  void setVisible(bool bShow);
};

}  // namespace cards
