/*
 * Turns engine events into calls of named Lua functions through CallLuaScriptFunc. Pointer,
 * trigger and collision events use their enum value as an index into a name table. Animation
 * events arrive as text messages instead: handlers registered at construction convert the text
 * where needed and end in the Lua function CallBack, with the host object as first argument.
 */
#include "scripting/behaviours/event_behaviours.h"

#include <charconv>
#include <memory>
#include <optional>
#include <string>

#include "engine/log.h"
#include "scripting/behaviours/script_value.h"

namespace scripting {
namespace {

// The phase is the index, so engine::ContactPhase must keep the order enter, stay, exit from 0.
// Value 2 with kTrigger2D gives OnTriggerExit2D.
const char* PhaseName(const char* const (&names)[3], engine::ContactPhase phase) {
  return names[static_cast<int>(phase)];
}

constexpr const char* kTrigger[3] = {"OnTriggerEnter", "OnTriggerStay", "OnTriggerExit"};
constexpr const char* kTrigger2D[3] = {"OnTriggerEnter2D", "OnTriggerStay2D", "OnTriggerExit2D"};
constexpr const char* kCollision[3] = {"OnCollisionEnter", "OnCollisionStay", "OnCollisionExit"};
constexpr const char* kCollision2D[3] = {"OnCollisionEnter2D", "OnCollisionStay2D",
                                         "OnCollisionExit2D"};

// Copies the record into shared ownership, so the value handed to Lua does not depend on the
// engine's reference after the event.
template <class Record>
core::ScriptValue RecordValue(const Record& record) {
  return core::ScriptValue(std::any(std::make_shared<Record>(record)));
}

// The whole text as a number of type T, or nothing.
template <class T>
std::optional<T> ParseWhole(const std::string& text) {
  T value{};
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // Requiring stop == end refuses trailing text: "12" gives 12, but "12abc" stops at the "a" and
  // gives nothing. For int32_t, "3000000000" is refused as out of range.
  if (error != std::errc() || stop != end || text.empty()) return std::nullopt;
  return value;
}

}  // namespace

// The names must follow the order of engine::PointerEvent, whose value is the index.
void LuaMouseBehaviour::OnPointer(engine::PointerEvent event) {
  static const char* const kNames[] = {"OnMouseDown",      "OnMouseDrag", "OnMouseEnter",
                                       "OnMouseExit",      "OnMouseOver", "OnMouseUp",
                                       "OnMouseUpAsButton"};
  CallLuaScriptFunc(kNames[static_cast<int>(event)]);
}

void LuaTriggerBehaviour::OnTrigger(engine::ContactPhase phase, engine::Collider* other) {
  CallLuaScriptFunc(PhaseName(kTrigger, phase), ObjectValue(other));
}

void LuaTriggerBehaviour::OnTrigger2D(engine::ContactPhase phase, engine::Collider2D* other) {
  CallLuaScriptFunc(PhaseName(kTrigger2D, phase), ObjectValue(other));
}

void LuaCollisionBehaviour::OnCollision(engine::ContactPhase phase,
                                        const engine::Collision& collision) {
  CallLuaScriptFunc(PhaseName(kCollision, phase), RecordValue(collision));
}

void LuaCollisionBehaviour::OnCollision2D(engine::ContactPhase phase,
                                          const engine::Collision2D& collision) {
  CallLuaScriptFunc(PhaseName(kCollision2D, phase), RecordValue(collision));
}

LuaAnimatorBehaviour::LuaAnimatorBehaviour() {
  AddAnimationEventMethods();
}

// The handlers capture this, so a copy registers its own; one taken from the original would act on
// the original.
LuaAnimatorBehaviour::LuaAnimatorBehaviour(const LuaAnimatorBehaviour& other)
    : engine::Copyable<LuaAnimatorBehaviour, LuaScriptBehaviour>(other) {
  AddAnimationEventMethods();
}

void LuaAnimatorBehaviour::AddAnimationEventMethods() {
  AddMessageMethod("CallBack", [this](const std::string&) { CallBack(); });
  AddMessageMethod("CallBackString", [this](const std::string& text) { CallBackString(text); });
  // The text converts to a core::ScriptValue at the call.
  AddMessageMethod("CallBackObject", [this](const std::string& text) { CallBackObject(text); });
  AddMessageMethod("CallBackInt", [this](const std::string& text) {
    // A successful parse returns from the handler here; only unparsable text reaches the warning,
    // and then Lua is not called.
    if (auto value = ParseWhole<int32_t>(text)) return CallBackInt(*value);
    engine::Log::Warning("animation event CallBackInt on " + scene_object()->name() +
                         " skipped: its value is not an integer: \"" + text + "\"");
  });
  AddMessageMethod("CallBackFloat", [this](const std::string& text) {
    if (auto value = ParseWhole<float>(text)) return CallBackFloat(*value);
    engine::Log::Warning("animation event CallBackFloat on " + scene_object()->name() +
                         " skipped: its value is not a number: \"" + text + "\"");
  });
}

void LuaAnimatorBehaviour::CallBack() {
  CallLuaScriptFunc("CallBack", HostObject());
}

void LuaAnimatorBehaviour::CallBackString(const std::string& value) {
  CallLuaScriptFunc("CallBack", HostObject(), value);
}

void LuaAnimatorBehaviour::CallBackInt(int32_t value) {
  // A double holds every int32_t exactly.
  CallLuaScriptFunc("CallBack", HostObject(), static_cast<double>(value));
}

void LuaAnimatorBehaviour::CallBackFloat(float value) {
  // Widening keeps the float's own rounding: 0.1f reaches Lua as about 0.100000001, so scripts
  // should not compare it with 0.1 for equality.
  CallLuaScriptFunc("CallBack", HostObject(), static_cast<double>(value));
}

void LuaAnimatorBehaviour::CallBackObject(const core::ScriptValue& value) {
  CallLuaScriptFunc("CallBack", HostObject(), value);
}

}  // namespace scripting
