#pragma once

#include <cstdint>

#include "engine/component.h"
#include "engine/object.h"

namespace engine {
class Camera;
}

namespace avatar {

// Jitters its camera's viewport for about 0.1 s after a shake is requested, 60 times a second,
// by at most shakeDelta of the screen, then puts it back at (0, 0, 1, 1). The request is shared:
// the first shaking camera that finishes ends it for all.
class ShakeCamera : public engine::Copyable<ShakeCamera, engine::Behaviour> {
 public:
  engine::Ref<engine::Camera> m_Camera;
  static bool isShake;
  float shakeTime = 0.1f;
  float fps = 60.0f;
  float frameTime = 0.01f;
  float shakeDelta = 0.005f;

  // Requests a shake of every ShakeCamera, also of those made later.
  static void Shake() { isShake = true; }

 protected:
  void OnCreate() override;
  void OnFrame() override;
};

// Once switched on, waits StartTime seconds and then keeps requesting shakes for shaketime
// seconds. Its clocks never start over: switching it on again later requests one more shake.
class ShakeCameraControl : public engine::Copyable<ShakeCameraControl, engine::Behaviour> {
 public:
  float time = 0;
  float StartTime = 2.0f;
  float Time0 = 0;
  float shaketime = 2.0f;
  bool isShake = false;

 protected:
  void OnFrame() override;
};

// Puts every material of its object's renderer (the renderer's own instances) in RenderQueue.
class RendererQueueEdit : public engine::Copyable<RendererQueueEdit, engine::Behaviour> {
 public:
  int32_t RenderQueue = 2200;
  void SetRenderer();

 protected:
  void OnFirstFrame() override { SetRenderer(); }
};

// Moves its object by (xSpeed, ySpeed, zSpeed) along its own axes every physics step.
class BulletMoveController : public engine::Copyable<BulletMoveController, engine::Behaviour> {
 public:
  float xSpeed = 0;
  float ySpeed = 0;
  float zSpeed = 0;
  void InitBulletSpeed(int32_t speed) { ySpeed = static_cast<float>(speed) / 20.0f; }

 protected:
  void OnFixedStep() override;
};

}  // namespace avatar
