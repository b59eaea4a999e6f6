#pragma once

#include "engine/component.h"
#include "scripting/bind/ref.h"

namespace scripting {

// The frame pump: once per frame it raises the scripts' "UpdateBeat" with the frame's scaled and
// unscaled time steps, once per late-frame pass "LateUpdateBeat", once per fixed step
// "FixedUpdateBeat" (through the runtime support library's pump table).
class LuaLooper : public engine::Behaviour {
 public:
  void SetPump(scripting::bind::LuaTable pump) { pump_ = std::move(pump); }

 protected:
  void OnFrame() override;
  void OnLateFrame() override;
  void OnFixedStep() override;
  void OnDestroy() override { pump_.Release(); }

 private:
  void Raise(const bind::FieldName& beat, const core::ScriptValues& args);
  scripting::bind::LuaTable pump_;
};

}  // namespace scripting
