#pragma once

#include <memory>
#include <string>

#include "engine/render/text/text_layout.h"
#include "engine/ui/graphic.h"

namespace engine {

class FontAsset;

// UTF-8 text drawn in the element's rectangle: shaped with its font (the built-in CJK font when
// it has none), `font_size` canvas units high, wrapped or run on, aligned and cut to the
// rectangle as `style` says, tinted by `color`.
class TextLabel : public Copyable<TextLabel, Graphic> {
 public:
  std::string text;
  std::shared_ptr<FontAsset> font;
  TextStyle style;

  void Populate(UiDrawContext& context, const UiRect& rect) override;
  // The lines drawn the last time the label was laid out.
  int line_count() const { return layout_.line_count; }
  // The label laid out in `rect` at `scale` screen pixels per unit (again only when something
  // changed); nullptr without any font.
  const TextLayout* LayOut(const UiRect& rect, float scale);

 private:
  // The last layout and what it was made from: texts that do not change are not shaped again.
  struct LayoutKey {
    std::string text;
    std::uint64_t font = 0;
    TextStyle style;
    glm::vec2 size{0.0f};
    float scale = 0;
    bool operator==(const LayoutKey&) const = default;
  };
  LayoutKey key_;
  TextLayout layout_;
};

}  // namespace engine
