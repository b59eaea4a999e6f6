// What the scripts touch of the UI controls, under the module "Engine": buttons, sliders,
// toggles and their groups, input fields, scroll views and scroll bars, and their events.
#include <any>
#include <glm/vec2.hpp>
#include <memory>
#include <stdexcept>
#include <string>

#include "core/script_host.h"
#include "engine/ui/button.h"
#include "engine/ui/input_field.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/scrollbar.h"
#include "engine/ui/selectable.h"
#include "engine/ui/slider.h"
#include "engine/ui/toggle.h"
#include "scripting/bind/area.h"

namespace {

// A control's event as the scripts hold it: the control (read as gone once it is destroyed)
// and which of its events.
template <class Control, class... Args>
struct EventHandle {
  engine::Ref<Control> owner;
  engine::UiEvent<Args...> Control::*member = nullptr;

  engine::UiEvent<Args...>& Get() const {
    Control* control = owner.get();
    if (!control) throw std::runtime_error("the control of this event is destroyed");
    return control->*member;
  }
};

using ClickHandle = EventHandle<engine::Button>;
using SliderHandle = EventHandle<engine::Slider, float>;
using ScrollbarHandle = EventHandle<engine::Scrollbar, float>;
using ToggleHandle = EventHandle<engine::Toggle, bool>;
using InputHandle = EventHandle<engine::InputField, std::string>;
using ScrollHandle = EventHandle<engine::ScrollRect, glm::vec2>;

}  // namespace

namespace scripting::bind {
template <>
struct IsValueType<ClickHandle> : std::true_type {};
template <>
struct IsValueType<SliderHandle> : std::true_type {};
template <>
struct IsValueType<ScrollbarHandle> : std::true_type {};
template <>
struct IsValueType<ToggleHandle> : std::true_type {};
template <>
struct IsValueType<InputHandle> : std::true_type {};
template <>
struct IsValueType<ScrollHandle> : std::true_type {};
}  // namespace scripting::bind

namespace {

using namespace scripting::bind;
using engine::InputField;
using engine::Scrollbar;
using engine::ScrollRect;
using engine::Selectable;
using engine::Slider;
using engine::Toggle;
using engine::ToggleGroup;

constexpr const char* kEngine = "Engine";

core::ScriptValue ToScript(float value) {
  return static_cast<double>(value);
}
core::ScriptValue ToScript(bool value) {
  return value;
}
core::ScriptValue ToScript(const std::string& value) {
  return value;
}
core::ScriptValue ToScript(glm::vec2 value) {
  return std::any(value);
}

// AddListener (a Lua function called with the event's values), RemoveAllListeners (the ones
// added at run time; the template's stay) and Invoke.
template <class Control, class... Args>
void BindEvent(Registry& registry, const char* name, const char* doc) {
  using Handle = EventHandle<Control, Args...>;
  registry.Value<Handle>(name, kEngine)
      .Method("AddListener",
              [](const Handle& h, std::shared_ptr<core::ScriptFunction> call) {
                if (!call) throw std::invalid_argument("AddListener needs a function");
                h.Get().AddListener([call](Args... args) { call->Call({ToScript(args)...}); });
              },
              {"call"})
      .Method("RemoveAllListeners", [](const Handle& h) { h.Get().RemoveAllListeners(); })
      .Method("Invoke", [](const Handle& h, Args... args) { h.Get().Invoke(args...); }, {"value"})
      .Doc(doc);
}

template <class Control, class... Args>
EventHandle<Control, Args...> HandleOf(Control& control,
                                       engine::UiEvent<Args...> Control::*member) {
  return {engine::Ref<Control>(&control), member};
}

InputField::ContentType ContentTypeNamed(const std::string& name) {
  static constexpr std::pair<const char*, InputField::ContentType> kNames[] = {
      {"standard", InputField::ContentType::Standard},
      {"integerNumber", InputField::ContentType::IntegerNumber},
      {"decimalNumber", InputField::ContentType::DecimalNumber},
      {"alphanumeric", InputField::ContentType::Alphanumeric},
      {"name", InputField::ContentType::Name},
      {"emailAddress", InputField::ContentType::EmailAddress},
      {"password", InputField::ContentType::Password}};
  for (const auto& [known, type] : kNames)
    if (name == known) return type;
  throw std::invalid_argument("content type '" + name +
                              "' is not standard, integerNumber, decimalNumber, alphanumeric, "
                              "name, emailAddress or password");
}

std::string ContentTypeName(InputField::ContentType type) {
  switch (type) {
    case InputField::ContentType::Standard:
      return "standard";
    case InputField::ContentType::IntegerNumber:
      return "integerNumber";
    case InputField::ContentType::DecimalNumber:
      return "decimalNumber";
    case InputField::ContentType::Alphanumeric:
      return "alphanumeric";
    case InputField::ContentType::Name:
      return "name";
    case InputField::ContentType::EmailAddress:
      return "emailAddress";
    case InputField::ContentType::Password:
      return "password";
  }
  return "standard";
}

void BindControls(Registry& registry) {
  registry.Class<Selectable, engine::Behaviour>("Selectable", kEngine)
      .Property("interactable", &Selectable::interactable, &Selectable::set_interactable)
      .Doc(
          "What every control shares: interactable (false shows the disabled tint and ignores "
          "the player).");

  registry.Class<engine::Button, Selectable>("Button", kEngine)
      .Addable()
      .Property("onClick", [](engine::Button& b) { return HandleOf(b, &engine::Button::onClick); })
      .Method("Press", &engine::Button::Press)
      .Doc(
          "A button: onClick runs its listeners on every click by the player (Press stands for "
          "one).");

  registry.Class<Slider, Selectable>("Slider", kEngine)
      .Addable()
      .Property("value", &Slider::value, &Slider::set_value)
      .Property("minValue", &Slider::min_value, &Slider::set_min_value)
      .Property("maxValue", &Slider::max_value, &Slider::set_max_value)
      .Property("wholeNumbers", &Slider::whole_numbers, &Slider::set_whole_numbers)
      .Property("normalizedValue", &Slider::normalized_value, &Slider::set_normalized_value)
      .Property("onValueChanged", [](Slider& s) { return HandleOf(s, &Slider::onValueChanged); })
      .Method("SetValueWithoutNotify", &Slider::set_value_without_notify, {"value"})
      .Doc(
          "A slider: value between minValue and maxValue (clamped; rounded with wholeNumbers; "
          "a NaN is ignored); onValueChanged gets each new value.");

  registry.Class<ToggleGroup, engine::Component>("ToggleGroup", kEngine)
      .Addable()
      .Field("allowSwitchOff", &ToggleGroup::allow_switch_off)
      .Method("AnyTogglesOn", &ToggleGroup::AnyTogglesOn)
      .Method("SetAllTogglesOff", &ToggleGroup::SetAllTogglesOff)
      .Doc(
          "At most one of its toggles is on; unless allowSwitchOff, the one that is on stays on "
          "until another is turned on.");

  registry.Class<Toggle, Selectable>("Toggle", kEngine)
      .Addable()
      .Property("isOn", &Toggle::is_on, &Toggle::set_is_on)
      .Property("group", &Toggle::group, [](Toggle& t, ToggleGroup* g) { t.set_group(g); })
      .Property("onValueChanged", [](Toggle& t) { return HandleOf(t, &Toggle::onValueChanged); })
      .Method("SetIsOnWithoutNotify", &Toggle::set_is_on_without_notify, {"value"})
      .Doc("A toggle: isOn, shown by its checkmark; onValueChanged gets each new state.");

  registry.Class<InputField, Selectable>("InputField", kEngine)
      .Addable()
      .Property("text", &InputField::text,
                [](InputField& f, const std::string& text) { f.set_text(text); })
      .Property("characterLimit", &InputField::character_limit, &InputField::set_character_limit)
      .Property(
          "contentType", [](const InputField& f) { return ContentTypeName(f.content_type()); },
          [](InputField& f, const std::string& name) {
            f.set_content_type(ContentTypeNamed(name));
          })
      .Property("isFocused", &InputField::is_focused)
      .Property("caretPosition", &InputField::caret_position, &InputField::set_caret_position)
      .Property("onValueChanged",
                [](InputField& f) { return HandleOf(f, &InputField::onValueChanged); })
      .Property("onEndEdit", [](InputField& f) { return HandleOf(f, &InputField::onEndEdit); })
      .Method("ActivateInputField", &InputField::ActivateInputField)
      .Method("DeactivateInputField", &InputField::DeactivateInputField)
      .Method("SelectAll", &InputField::SelectAll)
      .Doc(
          "A one-line text entry: text (filtered by contentType: \"standard\", "
          "\"integerNumber\", \"decimalNumber\", \"alphanumeric\", \"name\", \"emailAddress\", "
          "\"password\"; cut at characterLimit, 0 for none); onValueChanged gets the text at "
          "each change, onEndEdit the final text when editing ends.");

  registry.Class<Scrollbar, Selectable>("Scrollbar", kEngine)
      .Addable()
      .Property("value", &Scrollbar::value, &Scrollbar::set_value)
      .Property("size", &Scrollbar::size, &Scrollbar::set_size)
      .Property("onValueChanged",
                [](Scrollbar& s) { return HandleOf(s, &Scrollbar::onValueChanged); })
      .Doc("A scroll bar: value from 0 to 1, size the handle's share of the bar.");

  registry.Class<ScrollRect, engine::Behaviour>("ScrollRect", kEngine)
      .Addable()
      .Field("horizontal", &ScrollRect::horizontal)
      .Field("vertical", &ScrollRect::vertical)
      .Field("inertia", &ScrollRect::inertia)
      .Field("elasticity", &ScrollRect::elasticity)
      .Field("decelerationRate", &ScrollRect::deceleration_rate)
      .Field("scrollSensitivity", &ScrollRect::scroll_sensitivity)
      .Property("normalizedPosition", &ScrollRect::normalized_position,
                &ScrollRect::set_normalized_position)
      .Property(
          "horizontalNormalizedPosition",
          [](const ScrollRect& s) { return s.normalized_position().x; },
          [](ScrollRect& s, float x) {
            s.set_normalized_position({x, s.normalized_position().y});
          })
      .Property(
          "verticalNormalizedPosition",
          [](const ScrollRect& s) { return s.normalized_position().y; },
          [](ScrollRect& s, float y) {
            s.set_normalized_position({s.normalized_position().x, y});
          })
      .Property("velocity", &ScrollRect::velocity)
      .Property("onValueChanged",
                [](ScrollRect& s) { return HandleOf(s, &ScrollRect::onValueChanged); })
      .Method("StopMovement", &ScrollRect::StopMovement)
      .Doc(
          "A scroll view: normalizedPosition (x 0 left to 1 right, y 0 bottom to 1 top); "
          "onValueChanged gets it at each move.");
}

}  // namespace

HALLSHELL_BINDINGS(scripting_ui) {
  BindEvent<engine::Button>(registry, "ButtonClickedEvent",
                            "A button's click: listeners get no values.");
  BindEvent<Slider, float>(registry, "SliderEvent", "A slider's new value (a number).");
  BindEvent<Scrollbar, float>(registry, "ScrollbarEvent", "A scroll bar's new value (a number).");
  BindEvent<Toggle, bool>(registry, "ToggleEvent", "A toggle's new state (a boolean).");
  BindEvent<InputField, std::string>(registry, "InputFieldEvent",
                                     "An input field's text (a string).");
  BindEvent<ScrollRect, glm::vec2>(registry, "ScrollRectEvent",
                                   "A scroll view's normalised position (a Vector2).");
  BindControls(registry);
}
