#include "engine/ui/default_controls.h"

#include <glm/vec4.hpp>

#include "engine/scene_object.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_layout.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/scrollbar.h"
#include "engine/ui/slider.h"
#include "engine/ui/text_label.h"
#include "engine/ui/toggle.h"

namespace engine {
namespace {

constexpr glm::vec4 kFace{0.93f, 0.93f, 0.93f, 1};
constexpr glm::vec4 kInk{0.2f, 0.2f, 0.2f, 1};
constexpr glm::vec4 kTrack{0.35f, 0.35f, 0.38f, 1};
constexpr glm::vec4 kHint{0.55f, 0.55f, 0.55f, 1};
constexpr glm::vec4 kAccent{0.2f, 0.55f, 0.95f, 1};

SceneObject* Element(SceneObject& parent, const std::string& name, glm::vec2 anchor_min,
                     glm::vec2 anchor_max, glm::vec2 size, glm::vec2 position = {0, 0}) {
  SceneObject* object = SceneObject::Create(name, &parent.transform());
  auto* layout = object->AddComponent<RectLayout>();
  layout->anchor_min = anchor_min;
  layout->anchor_max = anchor_max;
  layout->size_offset = size;
  layout->anchored_position = position;
  return object;
}

Image* Fill(SceneObject& object, const glm::vec4& color) {
  auto* image = object.AddComponent<Image>();
  image->color = color;
  return image;
}

TextLabel* Label(SceneObject& object, const std::string& text, float font_size,
                 TextAlignment alignment) {
  auto* label = object.AddComponent<TextLabel>();
  label->text = text;
  label->color = kInk;
  label->style.font_size = font_size;
  label->style.alignment = alignment;
  label->style.horizontal_overflow = HorizontalOverflow::Overflow;
  label->style.vertical_overflow = VerticalOverflow::Overflow;
  return label;
}

}  // namespace

Button* CreateButton(SceneObject& parent, const std::string& name, const std::string& label,
                     glm::vec2 position, glm::vec2 size) {
  SceneObject* root = Element(parent, name, {0.5f, 0.5f}, {0.5f, 0.5f}, size, position);
  Fill(*root, kFace);
  Label(*Element(*root, "Text", {0, 0}, {1, 1}, {0, 0}), label, size.y * 0.5f,
        TextAlignment::Center);
  return root->AddComponent<Button>();
}

Slider* CreateSlider(SceneObject& parent, const std::string& name, glm::vec2 position,
                     glm::vec2 size) {
  SceneObject* root = Element(parent, name, {0.5f, 0.5f}, {0.5f, 0.5f}, size, position);
  const float track = size.y * 0.4f;
  Fill(*Element(*root, "Background", {0, 0.5f}, {1, 0.5f}, {0, track}), kTrack);
  // The fill ends under the handle's centre: its area stops half a handle short of each end.
  const float handle = size.y;
  SceneObject* fill_area = Element(*root, "Fill Area", {0, 0.5f}, {1, 0.5f}, {-handle, track});
  SceneObject* fill =
      Element(*fill_area, "Fill", {0, 0}, {0, 1}, {handle / 2, 0}, {-handle / 4, 0});
  Fill(*fill, kAccent);
  SceneObject* handle_area = Element(*root, "Handle Slide Area", {0, 0}, {1, 1}, {-handle, 0});
  SceneObject* knob = Element(*handle_area, "Handle", {0, 0}, {0, 1}, {handle, 0});
  auto* slider = root->AddComponent<Slider>();
  slider->set_target_graphic(Fill(*knob, kFace));
  slider->set_fill_rect(fill->GetComponent<RectLayout>());
  slider->set_handle_rect(knob->GetComponent<RectLayout>());
  return slider;
}

Toggle* CreateToggle(SceneObject& parent, const std::string& name, const std::string& label,
                     glm::vec2 position, glm::vec2 size) {
  SceneObject* root = Element(parent, name, {0.5f, 0.5f}, {0.5f, 0.5f}, size, position);
  const float box = size.y;
  SceneObject* background =
      Element(*root, "Background", {0, 0.5f}, {0, 0.5f}, {box, box}, {box / 2, 0});
  Image* face = Fill(*background, kFace);
  SceneObject* check =
      Element(*background, "Checkmark", {0, 0}, {1, 1}, {-box * 0.4f, -box * 0.4f});
  Image* mark = Fill(*check, kAccent);
  Label(*Element(*root, "Label", {0, 0}, {1, 1}, {-box * 1.4f, 0}, {box * 0.7f, 0}), label,
        box * 0.8f, TextAlignment::Left);
  auto* toggle = root->AddComponent<Toggle>();
  toggle->set_target_graphic(face);
  toggle->set_graphic(mark);
  return toggle;
}

InputField* CreateInputField(SceneObject& parent, const std::string& name,
                             const std::string& placeholder, glm::vec2 position, glm::vec2 size) {
  SceneObject* root = Element(parent, name, {0.5f, 0.5f}, {0.5f, 0.5f}, size, position);
  Fill(*root, glm::vec4(1.0f));
  const float inset = size.y * 0.3f;
  SceneObject* area = Element(*root, "Text Area", {0, 0}, {1, 1}, {-2 * inset, 0});
  area->AddComponent<RectMask>();  // a long text stays inside the field
  const float font_size = size.y * 0.55f;
  TextLabel* hint = Label(*Element(*area, "Placeholder", {0, 0}, {1, 1}, {0, 0}), placeholder,
                          font_size, TextAlignment::Left);
  hint->color = kHint;
  TextLabel* text =
      Label(*Element(*area, "Text", {0, 0}, {1, 1}, {0, 0}), "", font_size, TextAlignment::Left);
  auto* field = root->AddComponent<InputField>();
  field->set_text_component(text);
  field->set_placeholder(hint);
  return field;
}

ScrollRect* CreateScrollView(SceneObject& parent, const std::string& name, glm::vec2 position,
                             glm::vec2 size, float content_height) {
  SceneObject* root = Element(parent, name, {0.5f, 0.5f}, {0.5f, 0.5f}, size, position);
  Fill(*root, kTrack * glm::vec4(0.6f, 0.6f, 0.6f, 1));
  const float bar = 10;
  // The viewport leaves the right edge to the bar.
  SceneObject* viewport = Element(*root, "Viewport", {0, 0}, {1, 1}, {-bar, 0}, {-bar / 2, 0});
  viewport->AddComponent<RectMask>();
  SceneObject* content = Element(*viewport, "Content", {0, 1}, {1, 1}, {0, content_height});
  content->GetComponent<RectLayout>()->pivot = {0.5f, 1};
  SceneObject* track =
      Element(*root, "Scrollbar Vertical", {1, 0}, {1, 1}, {bar, 0}, {-bar / 2, 0});
  Fill(*track, kTrack);
  SceneObject* area = Element(*track, "Sliding Area", {0, 0}, {1, 1}, {-2, -2});
  SceneObject* handle = Element(*area, "Handle", {0, 0}, {1, 1}, {0, 0});
  auto* scrollbar = track->AddComponent<Scrollbar>();
  scrollbar->set_direction(Scrollbar::Direction::BottomToTop);
  scrollbar->set_target_graphic(Fill(*handle, kFace));
  scrollbar->set_handle_rect(handle->GetComponent<RectLayout>());
  auto* scroll = root->AddComponent<ScrollRect>();
  scroll->horizontal = false;
  scroll->set_viewport(viewport->GetComponent<RectLayout>());
  scroll->set_content(content->GetComponent<RectLayout>());
  scroll->set_vertical_scrollbar(scrollbar);
  return scroll;
}

}  // namespace engine
