#include "scripting/behaviours/lua_panel_behaviour.h"

#include <optional>
#include <utility>

#include "core/sound_host.h"
#include "core/util.h"
#include "engine/bundle/property_value.h"
#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/template_instantiation.h"
#include "engine/ui/button.h"
#include "engine/ui/input_field.h"
#include "engine/ui/slider.h"
#include "engine/ui/text_label.h"
#include "engine/ui/toggle.h"
#include "scripting/behaviours/script_value.h"
#include "scripting/bind/ref.h"

namespace scripting {
namespace {

// The values of control events as the scripts receive them.
core::ScriptValue ValueOf(float value) {
  return static_cast<double>(value);
}
core::ScriptValue ValueOf(bool value) {
  return value;
}
core::ScriptValue ValueOf(const std::string& value) {
  return value;
}

// Calls the bound function with the control, the event's values and the caller's parameter,
// then plays the effect. A function released meanwhile is not called, and nothing plays.
// A Lua error ends the event here: it is logged and the effect is not played.
void Fire(const engine::Ref<LuaPanelBehaviour>& panel,
          const std::weak_ptr<core::ScriptFunction>& bound,
          const engine::Ref<engine::SceneObject>& control, core::ScriptValues values,
          const core::ScriptValue& param, const std::optional<LuaPanelBehaviour::Sound>& sound) {
  const std::shared_ptr<core::ScriptFunction> func = bound.lock();
  if (!func) return;
  core::ScriptValues args{ObjectValue(control.get())};
  for (auto& value : values) args.push_back(std::move(value));
  args.push_back(param);
  if (auto* lua = dynamic_cast<bind::LuaFunction*>(func.get())) {
    const bind::CallResult result = lua->Invoke(args);
    if (result.failed()) {
      engine::Log::Error("Lua error in a control's function on " +
                         (control ? control->name() : std::string("a destroyed object")) + ": " +
                         result.error);
      return;
    }
  } else {
    func->Call(args);
  }
  if (!sound || !sound->IsPlaySound || !panel) return;
  if (core::SoundHost* effects = core::SoundManager(*panel.get()))
    effects->PlayEffect(sound->soundname);
}

void Release(const LuaPanelBehaviour::LuaFunc& func) {
  if (auto* lua = dynamic_cast<bind::LuaFunction*>(func.get())) lua->Release();
}

}  // namespace

LuaPanelBehaviour::LuaPanelBehaviour(const LuaPanelBehaviour& other)
    : engine::Copyable<LuaPanelBehaviour, LuaBehaviour>(other) {}

void LuaPanelBehaviour::OnCreate() {
  Init();
  if (luafile != "none") {
    std::optional<core::ScriptValues> results;
    try {
      results = core::Util::CallMethod("Panels", "Require", {luafile});
    } catch (const std::exception& e) {
      engine::Log::Error(std::string("warnning:") + e.what());
    }
    if (results && !results->empty()) {
      const auto* value = std::get_if<std::any>(&results->front());
      const auto* table = value ? std::any_cast<bind::LuaTable>(value) : nullptr;
      luaScript = table ? *table : bind::LuaTable();
    }
  }
  CallLuaScriptFunc("Awake", HostObject());
}

void LuaPanelBehaviour::OnDestroy() {
  ClearEvent();
  // The panel is going whatever its script says: an error in "OnDestroy" is dropped.
  const bind::LuaTable table = luaScript;
  if (table) (void)table.CallField("OnDestroy");
  luaScript = bind::LuaTable();
}

void LuaPanelBehaviour::Display() {
  scene_object()->SetActive(true);
  CallLuaScriptFuncWithoutArguments("Display");
}

void LuaPanelBehaviour::TopPush() {
  CallLuaScriptFuncWithoutArguments("TopPush");
}

void LuaPanelBehaviour::TopPop() {
  CallLuaScriptFuncWithoutArguments("TopPop");
}

void LuaPanelBehaviour::Hiding() {
  CallLuaScriptFuncWithoutArguments("Hiding");
  // The script may have destroyed the panel at once (a scene change).
  if (!destroyed()) scene_object()->SetActive(false);
}

bool LuaPanelBehaviour::Record(engine::SceneObject* go, const LuaFunc& luafunc) {
  if (!go || !luafunc) {
    engine::Log::Warning("GameObject or LuaFunction is null");
    return false;
  }
  if (buttons.count(go->instance_id())) RemoveEventBeforeAdd(go);
  buttons[go->instance_id()] = Binding{go, luafunc};
  return true;
}

template <class Control, class Event>
void LuaPanelBehaviour::Add(engine::SceneObject* go, LuaFunc luafunc, core::ScriptValue param,
                            std::optional<Sound> sound, Event Control::*event,
                            const char* warning) {
  if (!Record(go, luafunc)) return;
  auto* control = go->GetComponent<Control>();
  if (!control) {
    engine::Log::Warning(warning);
    return;
  }
  // The listener holds the function weakly: once the binding releases it, the listener stays
  // on the control but reaches no Lua function.
  (control->*event)
      .AddListener([panel = engine::Ref<LuaPanelBehaviour>(this),
                    bound = std::weak_ptr<core::ScriptFunction>(luafunc),
                    object = engine::Ref<engine::SceneObject>(go), param = std::move(param),
                    sound = std::move(sound)](const auto&... value) {
        Fire(panel, bound, object, {ValueOf(value)...}, param, sound);
      });
}

void LuaPanelBehaviour::AddClick(engine::SceneObject* go, LuaFunc luafunc, core::ScriptValue param,
                                 Sound sound) {
  Add(go, std::move(luafunc), std::move(param), std::move(sound), &engine::Button::onClick,
      "you nedd add Button Component!");
}

void LuaPanelBehaviour::AddSlider(engine::SceneObject* go, LuaFunc luafunc, core::ScriptValue param,
                                  Sound sound) {
  Add(go, std::move(luafunc), std::move(param), std::move(sound), &engine::Slider::onValueChanged,
      "you nedd add Slider Component!");
}

void LuaPanelBehaviour::AddToggle(engine::SceneObject* go, LuaFunc luafunc, core::ScriptValue param,
                                  Sound sound) {
  Add(go, std::move(luafunc), std::move(param), std::move(sound), &engine::Toggle::onValueChanged,
      "you nedd add Toggle Component!");
}

void LuaPanelBehaviour::AddInputFieldValueChanged(engine::SceneObject* go, LuaFunc luafunc,
                                                  core::ScriptValue param) {
  Add(go, std::move(luafunc), std::move(param), std::nullopt, &engine::InputField::onValueChanged,
      "you nedd add InputField Component!");
}

void LuaPanelBehaviour::AddInputFieldEndEdit(engine::SceneObject* go, LuaFunc luafunc,
                                             core::ScriptValue param) {
  Add(go, std::move(luafunc), std::move(param), std::nullopt, &engine::InputField::onEndEdit,
      "you nedd add InputField Component!");
}

void LuaPanelBehaviour::RemoveEventBeforeAdd(engine::SceneObject* go) {
  if (!go) return;
  auto found = buttons.find(go->instance_id());
  if (found == buttons.end()) return;
  if (auto* button = go->GetComponent<engine::Button>()) button->onClick.RemoveAllListeners();
  if (auto* input = go->GetComponent<engine::InputField>()) {
    input->onValueChanged.RemoveAllListeners();
    input->onEndEdit.RemoveAllListeners();
  }
  if (auto* toggle = go->GetComponent<engine::Toggle>())
    toggle->onValueChanged.RemoveAllListeners();
  if (auto* slider = go->GetComponent<engine::Slider>())
    slider->onValueChanged.RemoveAllListeners();
  buttons.erase(found);
}

void LuaPanelBehaviour::RemoveEvent(engine::SceneObject* go) {
  if (!go) return;
  auto found = buttons.find(go->instance_id());
  if (found == buttons.end()) return;
  Release(found->second.luafunc);
  buttons.erase(found);
}

void LuaPanelBehaviour::ClearEvent() {
  for (auto& [id, binding] : buttons) Release(binding.luafunc);
  buttons.clear();
}

void RegisterPanelTemplateType() {
  engine::ComponentFactory::Get().Register(
      "LuaPanelBehaviour",
      [](engine::SceneObject& object, const engine::PropertyValue::Object& properties) {
        auto* panel = object.AddComponent<LuaPanelBehaviour>();
        auto luafile = properties.find("luafile");
        if (luafile != properties.end())
          if (const auto* name = luafile->second.Get<std::string>()) panel->luafile = *name;
        return panel;
      });
}

}  // namespace scripting
