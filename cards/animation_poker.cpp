#include "cards/animation_poker.h"

#include <stdexcept>

#include "cards/card_code.h"
#include "engine/render/mesh/mesh_renderer.h"
#include "engine/scene_object.h"

namespace cards {
namespace {

constexpr const char* kFacePath = "Group001/pai_front";
constexpr const char* kTurnClip = "Take 001";

// The face's window in a sheet read as 13 columns 0.077 wide and 5 rows 0.2 high, colour 0 in
// the top row and the two special cards at the left of the bottom row.
glm::vec2 FaceWindow(const CardCode& card) {
  if (card.rank == 14) return {0.0f, 0.0f};
  if (card.rank == 15) return {0.077f, 0.0f};
  return {static_cast<float>((card.rank - 1) * 0.077), static_cast<float>(0.8 - card.colour * 0.2)};
}

}  // namespace

void AnimationPoker::SetCardDataAni(int32_t value, int32_t clr) {
  m_animation = scene_object()->GetComponent<engine::ClipAnimation>();
  if (!m_material) {
    engine::Transform* face = transform().Find(kFacePath);
    auto* renderer = face ? face->scene_object()->GetComponent<engine::MeshRenderer>() : nullptr;
    if (!renderer)
      throw std::runtime_error("AnimationPoker " + scene_object()->name() + ": the model has no " +
                               kFacePath + " with a renderer");
    m_material = renderer->materials().front();
  }
  const CardCode card = DecodeCard(value, clr);
  cardData = card.cardData;
  m_material->SetTextureOffset("_MainTex", FaceWindow(card));
}

void AnimationPoker::TurnCardAni() {
  if (m_animation) m_animation->Play();
}

void AnimationPoker::SetAnimationSpeed(float speed) {
  if (!m_animation) return;
  if (engine::ClipState* turn = m_animation->GetState(kTurnClip)) turn->speed = speed;
}

void AnimationPoker::setVisible(bool bShow) {
  scene_object()->SetActive(bShow);
}

}  // namespace cards
