#include "scripting/lua_looper.h"

#include "engine/log.h"
#include "engine/world.h"

namespace scripting {
namespace {

const bind::FieldName kUpdate{"Update"};
const bind::FieldName kLateUpdate{"LateUpdate"};
const bind::FieldName kFixedUpdate{"FixedUpdate"};

}  // namespace

void LuaLooper::Raise(const bind::FieldName& beat, const core::ScriptValues& args) {
  const bind::CallResult result = pump_.CallField(beat, args);
  if (result.failed()) engine::Log::Error(std::string(beat.text()) + " failed: " + result.error);
}

void LuaLooper::OnFrame() {
  const double dt = engine::World::Get().clock().delta_time();
  // The clock has no time scale, so the scaled and unscaled steps are the same.
  Raise(kUpdate, {dt, dt});
}

void LuaLooper::OnLateFrame() {
  Raise(kLateUpdate, {});
}

void LuaLooper::OnFixedStep() {
  Raise(kFixedUpdate, {engine::World::Get().clock().fixed_delta_time()});
}

}  // namespace scripting
