#include "engine/ui/button.h"

namespace engine {

void Button::Press() {
  if (usable()) onClick.Invoke();
}

void Button::OnPointerClick(PointerData&) {
  Press();
}

}  // namespace engine
