/*
 * Connects the dialog's button when the view is created; a press while the network is still down
 * only records that and leaves the dialog open for another try.
 */
#include "content/tip.h"

#include "core/game_manager.h"
#include "core/util.h"
#include "engine/log.h"
#include "engine/ui/button.h"

namespace content {

void Tip::OnCreate() {
  engine::Transform* child = transform().Find(kButtonName);
  auto* button = child ? child->scene_object()->GetComponent<engine::Button>() : nullptr;
  if (!button) {
    engine::Log::Error("the no-network dialog has no button \"" + std::string(kButtonName) + "\"");
    return;
  }
  // The reference is checked at each press, so the listener does nothing once the dialog is gone.
  button->onClick.AddListener([self = engine::Ref<Tip>(this)] {
    if (Tip* tip = self.get()) tip->OnSure();
  });
}

void Tip::OnSure() {
  if (!core::Util::NetAvailable()) {
    core::GameManager::isNetwork = false;
    return;
  }
  core::GameManager::isNetwork = true;
  if (core::GameManager* game = GameMgr()) game->Initialize();
  scene_object()->SetActive(false);
}

}  // namespace content
