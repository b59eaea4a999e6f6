#include "engine/ui/button.h"

namespace engine {

void ClickEvent::Invoke() const {
  // Copies, so a listener may add or remove listeners while the click is delivered.
  const auto from_template = template_listeners_;
  const auto from_run_time = listeners_;
  for (const auto& listener : from_template) listener();
  for (const auto& listener : from_run_time) listener();
}

void Button::Press() {
  if (interactable && active_and_enabled()) onClick.Invoke();
}

}  // namespace engine
