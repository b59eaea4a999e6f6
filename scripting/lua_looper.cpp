#include "scripting/lua_looper.h"

#include "engine/log.h"
#include "engine/world.h"

namespace scripting {

void LuaLooper::Raise(const char* beat, const core::ScriptValues& args) {
  const bind::CallResult result = pump_.CallField(beat, args);
  if (result.failed()) engine::Log::Error(std::string(beat) + " failed: " + result.error);
}

void LuaLooper::OnFrame() {
  const double dt = engine::World::Get().clock().delta_time();
  // The clock has no time scale, so the scaled and unscaled steps are the same.
  Raise("Update", {dt, dt});
}

void LuaLooper::OnLateFrame() {
  Raise("LateUpdate", {});
}

void LuaLooper::OnFixedStep() {
  Raise("FixedUpdate", {engine::World::Get().clock().fixed_delta_time()});
}

}  // namespace scripting
