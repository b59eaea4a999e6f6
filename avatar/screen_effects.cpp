#include "avatar/screen_effects.h"

#include "core/util.h"
#include "engine/physics/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh/mesh_renderer.h"
#include "engine/render/sprite_renderer.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/world.h"

namespace avatar {

bool ShakeCamera::isShake = false;

void ShakeCamera::OnCreate() {
  if (!m_Camera) m_Camera = scene_object()->GetComponent<engine::Camera>();
}

void ShakeCamera::OnFrame() {
  if (!isShake || shakeTime <= 0) return;
  const auto dt = static_cast<float>(engine::World::Get().clock().delta_time());
  engine::Camera* camera = m_Camera.get();
  shakeTime -= dt;
  if (shakeTime <= 0) {
    if (camera) camera->viewport = {0, 0, 1, 1};
    isShake = false;
    shakeTime = 0.1f;
    fps = 60.0f;
    frameTime = 0.01f;
    shakeDelta = 0.005f;
    return;
  }
  frameTime += dt;
  if (frameTime > 1.0f / fps) {
    frameTime = 0;
    const float a = core::Util::RandomFloat(0, 1), b = core::Util::RandomFloat(0, 1);
    if (camera) camera->viewport = {shakeDelta * (2 * a - 1), shakeDelta * (2 * b - 1), 1, 1};
  }
}

void ShakeCameraControl::OnFrame() {
  if (!isShake) return;
  const auto dt = static_cast<float>(engine::World::Get().clock().delta_time());
  time += dt;
  if (time < StartTime) return;
  Time0 += dt;
  ShakeCamera::Shake();
  if (Time0 >= shaketime) isShake = false;
}

void RendererQueueEdit::SetRenderer() {
  if (auto* mesh = scene_object()->GetComponent<engine::MeshRenderer>()) {
    for (const auto& material : mesh->materials()) material->render_queue = RenderQueue;
  } else if (auto* sprite = scene_object()->GetComponent<engine::SpriteRenderer>()) {
    sprite->material()->render_queue = RenderQueue;
  }
}

void BulletMoveController::OnFixedStep() {
  engine::Transform& t = transform();
  t.set_local_position(t.local_position() + t.local_rotation() * glm::vec3(xSpeed, ySpeed, zSpeed));
}

}  // namespace avatar
