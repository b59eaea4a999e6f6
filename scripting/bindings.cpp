// The scripting area's script-visible classes: LuaManager, TimerManager, TimerInfo, LuaHelper
// and the byte buffer Quorlin.ByteBuffer.
#include "core/loom.h"
#include "scripting/bind/area.h"
#include "scripting/byte_buffer.h"
#include "scripting/lua_helper.h"
#include "scripting/lua_manager.h"
#include "scripting/timer_manager.h"

// Each chain ties the names scripts use to C++ members, or to lambdas where the C++ signature does
// not suit a script. The declared parameter types choose the Stack<T> conversions, so changing a
// C++ signature also changes what scripts may pass. The names in braces label the parameters,
// which C++ types cannot supply.
HALLSHELL_BINDINGS(scripting) {
  using namespace scripting;
  using namespace scripting::bind;

  registry.Class<LuaManager, core::Manager>("LuaManager")
      .Method("InitStart",
              [](LuaManager& host, const std::string& space,
                 std::shared_ptr<core::ScriptFunction> func) {
                // The inner lambda holds its own shared_ptr, which keeps the script function alive
                // for as long as the callback exists. A nil from the script arrives as nullptr,
                // hence the test before the call.
                host.InitStart(space, [func] {
                  if (func) func->Call({});
                });
              },
              {"space", "func"})
      .Method("DoFile", &LuaManager::DoFile, {"filename"})
      .Method("CallFunction",
              [](LuaManager& host, const std::string& funcName,
                 std::optional<core::ScriptValues> args) {
                // Leaving args out, or passing nil, gives an empty optional, which becomes an
                // empty argument list.
                return host.CallFunction(funcName, args ? *args : core::ScriptValues{});
              },
              {"funcName", "args"})
      .Method("LuaGC", &LuaManager::LuaGC)
      // The state cannot close under the script that asks: it closes on the next frame.
      .Method("Close", [](LuaManager& host) {
        // The task holds a Ref and asks it again when it runs, because the manager may be gone by
        // then.
        core::Loom::QueueOnMainThread([ref = engine::Ref<LuaManager>(&host)] {
          if (LuaManager* alive = ref.get()) alive->Close();
        });
      });

  // Scripts see `delete` for the member `deleted`, as delete is a reserved word in C++. The
  // constructor's target must be a function or nil.
  registry.Class<TimerInfo>("TimerInfo")
      .Constructor<std::string, std::shared_ptr<core::ScriptFunction>>({"className", "target"})
      .Field("tick", &TimerInfo::tick)
      .Field("stop", &TimerInfo::stop)
      .Field("delete", &TimerInfo::deleted)
      .Field("target", &TimerInfo::target)
      .Field("className", &TimerInfo::className);

  // StartTimer is registered twice under one name, so a script may call it with no argument or
  // with one number. Select names the C++ overload meant, since the bare address would be
  // ambiguous. IsRun and Length are given a getter alone; Interval also has a setter.
  registry.Class<TimerManager, core::Manager>("TimerManager")
      .Method("StartTimer", Select<void()>(&TimerManager::StartTimer))
      .Method("StartTimer", Select<void(float)>(&TimerManager::StartTimer), {"value"})
      .Method("StopTimer", &TimerManager::StopTimer)
      .Method("AddTimerEvent", &TimerManager::AddTimerEvent, {"info"})
      .Method("RemoveTimerEvent", &TimerManager::RemoveTimerEvent, {"info"})
      .Method("StopTimerEvent", &TimerManager::StopTimerEvent, {"info"})
      .Method("ResumeTimerEvent", &TimerManager::ResumeTimerEvent, {"info"})
      .Property("IsRun", &TimerManager::IsRun)
      .Property("Length", &TimerManager::Length)
      .Property("Interval", &TimerManager::Interval, &TimerManager::SetInterval);

  auto helper = registry.Library<LuaHelper>("LuaHelper");
  // The signature is written out by hand here: one string, `classname`, and a table or nil as the
  // result.
  helper.Raw("GetType", &LuaHelper::GetType,
             SignatureDoc{{{"classname", &Stack<std::string>::Name}},
                          [] { return std::string("table|nil"); }});
  // Left is the function scripts call, right the name handed to LuaHelper::Manager. The two need
  // not match: GetNetManager asks for "NetworkManager".
  const std::pair<const char*, const char*> managers[] = {
      {"GetGameManager", "GameManager"},
      {"GetLuaManager", "LuaManager"},
      {"GetNetManager", "NetworkManager"},
      {"GetMultiNetManager", "MultiNetworkManager"},
      {"GetObjectPoolManager", "ObjectPoolManager"},
      {"GetPanelManager", "PanelManager"},
      {"GetResManager", "ResourceManager"},
      {"GetSoundManager", "SoundManager"},
      {"GetTimerManager", "TimeManager"},
      {"GetLuaGameManager", "LuaGameManager"},
      {"GetThreadManager", "ThreadManager"},
      {"GetHTTPSManager", "HTTPSManager"},
  };
  for (const auto& [function, name] : managers) {
    // Each lambda captures its own copy of the name, so it does not depend on the loop variables.
    // The manager is looked up at every call, not once during registration.
    const std::string registry_name = name;
    helper.Static(function, [registry_name] { return LuaHelper::Manager(registry_name); });
  }
  helper.Static("OnCallLuaFunc", &LuaHelper::OnCallLuaFunc, {"data", "func"})
      .Static("OnJsonCallFunc", &LuaHelper::OnJsonCallFunc, {"data", "func"});

  // The constructor with `bytes` takes a byte array handle or a Lua string, whose bytes are
  // copied. Numeric arguments go through NumberTo for the type a method declares: for a uint8_t,
  // 300 would become 255, -1 would become 0 and 2.9 would become 2.
  registry.Class<ByteBuffer>("ByteBuffer", "Quorlin")
      .Constructor<>()
      .Constructor<const ByteArray&>({"bytes"})
      .Method("Close", &ByteBuffer::Close)
      .Method("Flush", &ByteBuffer::Flush)
      .Method("WriteByte", &ByteBuffer::WriteByte, {"v"})
      .Method("WriteShort", &ByteBuffer::WriteShort, {"v"})
      .Method("WriteInt", &ByteBuffer::WriteInt, {"v"})
      .Method("WriteLong", &ByteBuffer::WriteLong, {"v"})
      .Method("WriteFloat", &ByteBuffer::WriteFloat, {"v"})
      .Method("WriteDouble", &ByteBuffer::WriteDouble, {"v"})
      .Method("WriteString", &ByteBuffer::WriteString, {"v"})
      .Method("WriteBytes", &ByteBuffer::WriteBytes, {"v"})
      .Method("WriteBuffer", &ByteBuffer::WriteBuffer, {"v"})
      .Method("ReadByte", &ByteBuffer::ReadByte)
      .Method("ReadShort", &ByteBuffer::ReadShort)
      .Method("ReadInt", &ByteBuffer::ReadInt)
      .Method("ReadLong", &ByteBuffer::ReadLong)
      .Method("ReadFloat", &ByteBuffer::ReadFloat)
      .Method("ReadDouble", &ByteBuffer::ReadDouble)
      .Method("ReadString", &ByteBuffer::ReadString)
      .Method("ReadBytes", &ByteBuffer::ReadBytes)
      .Method("ReadBuffer", &ByteBuffer::ReadBuffer)
      .Method("ToBytes", &ByteBuffer::ToBytes);
}
