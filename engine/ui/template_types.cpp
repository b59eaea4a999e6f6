#include "engine/ui/template_types.h"

#include <optional>
#include <string>
#include <utility>

#include "engine/scene_object.h"
#include "engine/template_instantiation.h"
#include "engine/transform.h"
#include "engine/ui/button.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/scrollbar.h"
#include "engine/ui/slider.h"
#include "engine/ui/text_label.h"
#include "engine/ui/toggle.h"

namespace engine {
namespace {

using Properties = PropertyValue::Object;

template <class T>
const T* Get(const Properties& p, const char* key) {
  auto it = p.find(key);
  return it == p.end() ? nullptr : it->second.Get<T>();
}

std::optional<float> Number(const Properties& p, const char* key) {
  if (const double* n = Get<double>(p, key)) return static_cast<float>(*n);
  return std::nullopt;
}

void Flag(const Properties& p, const char* key, bool& out) {
  if (const bool* b = Get<bool>(p, key)) out = *b;
}

// Sets a colour from [r, g, b, a]; anything else leaves it as it was.
void Color(const Properties& p, const char* key, glm::vec4& out) {
  const auto* array = Get<PropertyValue::Array>(p, key);
  if (!array || array->size() != 4) return;
  for (int i = 0; i < 4; ++i)
    if (const double* c = (*array)[i].Get<double>()) out[i] = static_cast<float>(*c);
}

// A component of the object at `key`'s path below `object` ("" is the object itself).
template <class T>
T* At(SceneObject& object, const Properties& p, const char* key) {
  const std::string* path = Get<std::string>(p, key);
  if (!path) return nullptr;
  const Transform* at = path->empty() ? &object.transform() : object.transform().Find(*path);
  return at ? at->scene_object()->GetComponent<T>() : nullptr;
}

// One of `names` by its text, or nothing.
template <class E, std::size_t N>
std::optional<E> Named(const Properties& p, const char* key,
                       const std::pair<const char*, E> (&names)[N]) {
  const std::string* name = Get<std::string>(p, key);
  if (!name) return std::nullopt;
  for (const auto& [known, value] : names)
    if (*name == known) return value;
  return std::nullopt;
}

void ApplySelectable(Selectable& control, SceneObject& object, const Properties& p) {
  if (const bool* on = Get<bool>(p, "interactable")) control.set_interactable(*on);
  if (Graphic* target = At<Graphic>(object, p, "targetGraphic")) control.set_target_graphic(target);
  if (const auto* colors = Get<Properties>(p, "colors")) {
    Color(*colors, "normal", control.colors.normal);
    Color(*colors, "highlighted", control.colors.highlighted);
    Color(*colors, "pressed", control.colors.pressed);
    Color(*colors, "disabled", control.colors.disabled);
    if (auto m = Number(*colors, "colorMultiplier")) control.colors.multiplier = *m;
  }
  control.ApplyState();
}

template <class T>
void Register(const char* type, void (*apply)(T&, SceneObject&, const Properties&)) {
  ComponentFactory::Get().Register(type, [apply](SceneObject& object, const Properties& p) {
    T* component = object.AddComponent<T>();
    apply(*component, object, p);
    return component;
  });
}

constexpr std::pair<const char*, Slider::Direction> kSliderDirections[] = {
    {"leftToRight", Slider::Direction::LeftToRight},
    {"rightToLeft", Slider::Direction::RightToLeft},
    {"bottomToTop", Slider::Direction::BottomToTop},
    {"topToBottom", Slider::Direction::TopToBottom}};
constexpr std::pair<const char*, Scrollbar::Direction> kBarDirections[] = {
    {"leftToRight", Scrollbar::Direction::LeftToRight},
    {"bottomToTop", Scrollbar::Direction::BottomToTop}};
constexpr std::pair<const char*, InputField::ContentType> kContentTypes[] = {
    {"standard", InputField::ContentType::Standard},
    {"integerNumber", InputField::ContentType::IntegerNumber},
    {"decimalNumber", InputField::ContentType::DecimalNumber},
    {"alphanumeric", InputField::ContentType::Alphanumeric},
    {"name", InputField::ContentType::Name},
    {"emailAddress", InputField::ContentType::EmailAddress},
    {"password", InputField::ContentType::Password}};
constexpr std::pair<const char*, ScrollRect::MovementType> kMovements[] = {
    {"unrestricted", ScrollRect::MovementType::Unrestricted},
    {"elastic", ScrollRect::MovementType::Elastic},
    {"clamped", ScrollRect::MovementType::Clamped}};

}  // namespace

void RegisterControlTemplateTypes() {
  Register<Button>("Button", [](Button& b, SceneObject& object, const Properties& p) {
    ApplySelectable(b, object, p);
  });
  Register<Slider>("Slider", [](Slider& s, SceneObject& object, const Properties& p) {
    ApplySelectable(s, object, p);
    if (auto d = Named(p, "direction", kSliderDirections)) s.set_direction(*d);
    if (auto min = Number(p, "minValue")) s.set_min_value(*min);
    if (auto max = Number(p, "maxValue")) s.set_max_value(*max);
    if (const bool* whole = Get<bool>(p, "wholeNumbers")) s.set_whole_numbers(*whole);
    s.set_fill_rect(At<RectLayout>(object, p, "fillRect"));
    s.set_handle_rect(At<RectLayout>(object, p, "handleRect"));
    if (auto value = Number(p, "value")) s.set_value(*value);
  });
  Register<Toggle>("Toggle", [](Toggle& t, SceneObject& object, const Properties& p) {
    ApplySelectable(t, object, p);
    if (const bool* on = Get<bool>(p, "isOn")) t.set_is_on(*on);
    t.set_graphic(At<Graphic>(object, p, "graphic"));
  });
  // The children's components exist before their parent's: the group takes in the toggles
  // below it that are in no group yet.
  Register<ToggleGroup>("ToggleGroup",
                        [](ToggleGroup& g, SceneObject& object, const Properties& p) {
                          Flag(p, "allowSwitchOff", g.allow_switch_off);
                          std::vector<Toggle*> found;
                          auto walk = [&](auto& self, Transform& node) -> void {
                            for (Transform* child : node.children()) {
                              if (auto* toggle = child->scene_object()->GetComponent<Toggle>();
                                  toggle && !toggle->group())
                                found.push_back(toggle);
                              self(self, *child);
                            }
                          };
                          walk(walk, object.transform());
                          for (Toggle* toggle : found) toggle->set_group(&g);
                        });
  Register<InputField>("InputField", [](InputField& f, SceneObject& object, const Properties& p) {
    ApplySelectable(f, object, p);
    if (auto type = Named(p, "contentType", kContentTypes)) f.set_content_type(*type);
    if (auto limit = Number(p, "characterLimit")) f.set_character_limit(static_cast<int>(*limit));
    f.set_text_component(At<TextLabel>(object, p, "textComponent"));
    f.set_placeholder(At<Graphic>(object, p, "placeholder"));
    Color(p, "caretColor", f.caret_color);
    Color(p, "selectionColor", f.selection_color);
    if (const std::string* text = Get<std::string>(p, "text")) f.set_text(*text);
  });
  Register<Scrollbar>("Scrollbar", [](Scrollbar& s, SceneObject& object, const Properties& p) {
    ApplySelectable(s, object, p);
    if (auto d = Named(p, "direction", kBarDirections)) s.set_direction(*d);
    s.set_handle_rect(At<RectLayout>(object, p, "handleRect"));
    if (auto size = Number(p, "size")) s.set_size(*size);
    if (auto value = Number(p, "value")) s.set_value(*value);
  });
  Register<ScrollRect>("ScrollRect", [](ScrollRect& s, SceneObject& object, const Properties& p) {
    Flag(p, "horizontal", s.horizontal);
    Flag(p, "vertical", s.vertical);
    Flag(p, "inertia", s.inertia);
    if (auto m = Named(p, "movementType", kMovements)) s.movement_type = *m;
    if (auto e = Number(p, "elasticity")) s.elasticity = *e;
    if (auto d = Number(p, "decelerationRate")) s.deceleration_rate = *d;
    if (auto k = Number(p, "scrollSensitivity")) s.scroll_sensitivity = *k;
    s.set_viewport(At<RectLayout>(object, p, "viewport"));
    s.set_content(At<RectLayout>(object, p, "content"));
    s.set_horizontal_scrollbar(At<Scrollbar>(object, p, "horizontalScrollbar"));
    s.set_vertical_scrollbar(At<Scrollbar>(object, p, "verticalScrollbar"));
  });
  Register<RectMask>("RectMask", [](RectMask& m, SceneObject&, const Properties& p) {
    Flag(p, "enabled", m.enabled);
  });
}

}  // namespace engine
