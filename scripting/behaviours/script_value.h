#pragma once

#include <any>

#include "core/script_host.h"

namespace scripting {

// An engine object as a value for a Lua call: its handle in Lua, or nil when there is none.
template <class T>
core::ScriptValue ObjectValue(T* object) {
  return object ? core::ScriptValue(std::any(object)) : core::ScriptValue();
}

}  // namespace scripting
