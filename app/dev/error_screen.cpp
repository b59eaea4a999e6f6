#include "app/dev/error_screen.h"

#include "engine/input.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_layout.h"
#include "engine/ui/text_label.h"

namespace app {
namespace {

constexpr int kUiLayer = 5;
// Above every canvas a script can make.
constexpr int kTopSortingOrder = 32767;

engine::RectLayout* Fill(engine::SceneObject& object, glm::vec2 inset) {
  auto* layout = object.AddComponent<engine::RectLayout>();
  layout->anchor_min = {0, 0};
  layout->anchor_max = {1, 1};
  layout->size_offset = -2.0f * inset;
  return layout;
}

}  // namespace

ErrorScreen* ErrorScreen::Create() {
  auto* root = engine::SceneObject::Create("Script Error");
  root->layer = kUiLayer;
  root->AddComponent<engine::Canvas>()->sorting_order = kTopSortingOrder;
  root->AddComponent<engine::CanvasScaler>();
  auto* screen = root->AddComponent<ErrorScreen>();

  auto* panel = engine::SceneObject::Create("Panel", &root->transform());
  panel->layer = kUiLayer;
  Fill(*panel, {0, 0});
  panel->AddComponent<engine::Image>()->color = {0.35f, 0.02f, 0.04f, 0.92f};
  auto* text = engine::SceneObject::Create("Text", &panel->transform());
  text->layer = kUiLayer;
  Fill(*text, {16, 16});
  auto* label = text->AddComponent<engine::TextLabel>();
  label->color = {1, 1, 1, 1};
  label->style.font_size = 16;
  panel->SetActive(false);
  screen->panel_ = panel;
  screen->label_ = label;
  return screen;
}

void ErrorScreen::Report(const std::string& text) {
  if (showing()) {
    ++more_;
  } else {
    first_ = text;
    more_ = 0;
    shown_this_frame_ = true;
    if (auto* panel = panel_.get()) panel->SetActive(true);
  }
  Refresh();
}

bool ErrorScreen::showing() const {
  const engine::SceneObject* panel = panel_.get();
  return panel && panel->active_self();
}

const std::string& ErrorScreen::text() const {
  static const std::string none;
  const engine::TextLabel* label = label_.get();
  return label ? label->text : none;
}

void ErrorScreen::Refresh() {
  engine::TextLabel* label = label_.get();
  if (!label) return;
  // The font has no glyph for a tab (tracebacks indent with them).
  std::string shown = first_;
  for (size_t at = shown.find('\t'); at != std::string::npos; at = shown.find('\t', at))
    shown.replace(at, 1, "  ");
  label->text = "Script error\n\n" + shown + "\n\n";
  if (more_ > 0)
    label->text += std::to_string(more_) + (more_ == 1 ? " more error" : " more errors") +
                   " since (see the log)\n";
  label->text += "Click or press Escape to go on.";
}

void ErrorScreen::OnFrame() {
  // The press that comes with the error's own frame does not dismiss it.
  if (shown_this_frame_) {
    shown_this_frame_ = false;
    return;
  }
  if (!showing()) return;
  auto& input = engine::Input::Get();
  if (input.pointer_pressed() || input.GetKeyDown(engine::Key::Escape))
    panel_.get()->SetActive(false);
}

}  // namespace app
