#include "engine/ui/rect_layout.h"

namespace engine {

UiRect RectLayout::Place(const UiRect& parent) const {
  const glm::vec2 parent_size = parent.size();
  const glm::vec2 size = (anchor_max - anchor_min) * parent_size + size_offset;
  // The anchors' reference point, between the two anchors as the pivot is inside the element.
  const glm::vec2 reference =
      parent.min + (anchor_min + (anchor_max - anchor_min) * pivot) * parent_size;
  const glm::vec2 min = reference + anchored_position - pivot * size;
  return {min, min + size};
}

}  // namespace engine
