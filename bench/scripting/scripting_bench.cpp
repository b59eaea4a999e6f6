// The per-frame costs of the binding mechanism, each against hand-written Lua C code doing the
// same work in the same run (the "ratio" counters; lower is better, 1 is no overhead):
//   BM_DispatchUpdate   "Update" to 1,000 bound tables, looked up by name each frame, against
//                       the raw C loop of registry ref, getfield, pcall (target <= 1.3), which
//                       reports no traceback and fails on a table without the function;
//                       `ratio_to_traceback_loop` against a C loop with the same guarantees as
//                       ours: a traceback handler (pushed once per frame), registry ref,
//                       getfield, a function check, pcall.
//   BM_BoundMethodCall  obj:Method(1) from Lua against the same call of a bare lua_CFunction
//                       method (found through an __index table) that trusts its arguments
//                       (<= 1.5); `ratio_to_checked` against one that checks them with
//                       luaL_checkudata / luaL_checknumber; `ratio_to_bare_call` against the bare
//                       function called as f(obj, 1), without the method lookup.
//   BM_HandleMemory     Lua memory of 10,000 handles to engine objects (bytes per handle)
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "engine/component.h"
#include "engine/scene_object.h"
#include "engine/world.h"
#include "scripting/bind/area.h"
#include "scripting/bind/ref.h"
#include "scripting/bind/state.h"

namespace {

using Clock = std::chrono::steady_clock;
using scripting::bind::LuaRef;
using scripting::bind::LuaState;
using scripting::bind::LuaTable;

struct Tally {
  int Add(int n) { return total += n; }
  int total = 0;
};

scripting::bind::Registry& BenchRegistry() {
  static auto* registry = [] {
    scripting::bind::Registry::Global();
    auto* r = new scripting::bind::Registry();
    r->Class<Tally>("Tally").Constructor<>().Method("Add", &Tally::Add, {"n"});
    r->Complete();
    return r;
  }();
  return *registry;
}

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

void BM_DispatchUpdate(benchmark::State& state) {
  LuaState lua;
  lua_State* L = lua.L();
  constexpr int kTables = 1000;
  lua.Run(R"(
    tables, count = {}, 0
    for i = 1, 1000 do tables[i] = { Update = function() count = count + 1 end } end)",
          "bench");
  std::vector<LuaTable> bound;
  std::vector<int> raw;
  lua_getglobal(L, "tables");
  for (int i = 1; i <= kTables; ++i) {
    lua_rawgeti(L, -1, i);
    bound.emplace_back(LuaRef::FromStack(L, -1));
    raw.push_back(luaL_ref(L, LUA_REGISTRYINDEX));
  }
  lua_pop(L, 1);
  const scripting::bind::FieldName kUpdate{"Update"};
  Clock::duration raw_time{}, bare_time{}, bound_time{};
  for (auto _ : state) {
    const auto a = Clock::now();
    lua_getglobal(L, "debug");
    lua_getfield(L, -1, "traceback");
    const int handler = lua_gettop(L);
    for (int ref : raw) {
      lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
      lua_getfield(L, -1, "Update");
      if (lua_isfunction(L, -1) && lua_pcall(L, 0, 0, handler) == 0) {
        lua_pop(L, 1);
      } else {
        lua_pop(L, 2);
      }
    }
    lua_pop(L, 2);
    const auto b = Clock::now();
    for (int ref : raw) {
      lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
      lua_getfield(L, -1, "Update");
      if (lua_pcall(L, 0, 0, 0) != 0) lua_pop(L, 1);
      lua_pop(L, 1);
    }
    const auto c = Clock::now();
    for (const LuaTable& table : bound) benchmark::DoNotOptimize(table.CallField(kUpdate));
    const auto d = Clock::now();
    raw_time += b - a;
    bare_time += c - b;
    bound_time += d - c;
  }
  state.counters["raw_us_per_frame"] = Seconds(raw_time) * 1e6 / state.iterations();
  state.counters["bare_pcall_us_per_frame"] = Seconds(bare_time) * 1e6 / state.iterations();
  state.counters["bound_us_per_frame"] = Seconds(bound_time) * 1e6 / state.iterations();
  state.counters["ratio"] = Seconds(bound_time) / Seconds(bare_time);
  state.counters["ratio_to_traceback_loop"] = Seconds(bound_time) / Seconds(raw_time);
}
BENCHMARK(BM_DispatchUpdate)->Unit(benchmark::kMicrosecond);

// The bare function trusts its arguments; the checked one tests them the usual hand-written way
// (luaL_checkudata), as a safe binding without a type tag must.
int BareAdd(lua_State* L) {
  auto* tally =
      static_cast<Tally*>(static_cast<scripting::bind::Handle*>(lua_touserdata(L, 1))->ptr);
  lua_pushinteger(L, tally->Add(static_cast<int>(luaL_checknumber(L, 2))));
  return 1;
}

int CheckedAdd(lua_State* L) {
  auto* h = static_cast<scripting::bind::Handle*>(luaL_checkudata(L, 1, "bench.CheckedTally"));
  lua_pushinteger(L, static_cast<Tally*>(h->ptr)->Add(static_cast<int>(luaL_checknumber(L, 2))));
  return 1;
}

// Sets the global `name` to a userdata holding `tally`, with the metatable `metatable` whose
// __index table offers `add` as the method Add: how a hand-written binding offers obj:Add(n).
void SetMethodObject(lua_State* L, const char* name, Tally* tally, const char* metatable,
                     lua_CFunction add) {
  auto* handle =
      static_cast<scripting::bind::Handle*>(lua_newuserdata(L, sizeof(scripting::bind::Handle)));
  handle->ptr = tally;
  luaL_newmetatable(L, metatable);
  lua_createtable(L, 0, 1);
  lua_pushcfunction(L, add);
  lua_setfield(L, -2, "Add");
  lua_setfield(L, -2, "__index");
  lua_setmetatable(L, -2);
  lua_setglobal(L, name);
}

void BM_BoundMethodCall(benchmark::State& state) {
  LuaState lua;
  lua.InstallBindings();
  BenchRegistry().Install(lua.L());
  lua_State* L = lua.L();
  Tally bare_tally, checked_tally;
  SetMethodObject(L, "bare_obj", &bare_tally, "bench.BareTally", BareAdd);
  SetMethodObject(L, "checked_obj", &checked_tally, "bench.CheckedTally", CheckedAdd);
  lua_pushcfunction(L, BareAdd);
  lua_setglobal(L, "bare_add");
  lua.Run(R"(
    obj = Tally.New()
    function bound(n) local o = obj for i = 1, n do o:Add(1) end end
    function bare(n) local o = bare_obj for i = 1, n do o:Add(1) end end
    function checked(n) local o = checked_obj for i = 1, n do o:Add(1) end end
    function bare_call(n) local o, f = obj, bare_add for i = 1, n do f(o, 1) end end)",
          "bench");
  constexpr double kCalls = 100000;
  Clock::duration bare_time{}, checked_time{}, bare_call_time{}, bound_time{};
  for (auto _ : state) {
    const auto a = Clock::now();
    lua.CallByName("bare", {kCalls});
    const auto b = Clock::now();
    lua.CallByName("checked", {kCalls});
    const auto c = Clock::now();
    lua.CallByName("bare_call", {kCalls});
    const auto d = Clock::now();
    lua.CallByName("bound", {kCalls});
    const auto e = Clock::now();
    bare_time += b - a;
    checked_time += c - b;
    bare_call_time += d - c;
    bound_time += e - d;
  }
  const double calls = kCalls * state.iterations();
  state.counters["bare_ns_per_call"] = Seconds(bare_time) * 1e9 / calls;
  state.counters["checked_ns_per_call"] = Seconds(checked_time) * 1e9 / calls;
  state.counters["bare_call_ns_per_call"] = Seconds(bare_call_time) * 1e9 / calls;
  state.counters["bound_ns_per_call"] = Seconds(bound_time) * 1e9 / calls;
  state.counters["ratio"] = Seconds(bound_time) / Seconds(bare_time);
  state.counters["ratio_to_checked"] = Seconds(bound_time) / Seconds(checked_time);
  state.counters["ratio_to_bare_call"] = Seconds(bound_time) / Seconds(bare_call_time);
}
BENCHMARK(BM_BoundMethodCall)->Unit(benchmark::kMillisecond);

class Plain : public engine::Behaviour {};

void BM_HandleMemory(benchmark::State& state) {
  constexpr int kHandles = 10000;
  std::vector<engine::SceneObject*> objects;
  for (int i = 0; i < kHandles; ++i) objects.push_back(engine::SceneObject::Create("object"));
  double bytes_per_handle = 0;
  for (auto _ : state) {
    LuaState lua;
    lua.InstallBindings();
    lua_State* L = lua.L();
    lua_createtable(L, kHandles, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
    const int before = lua_gc(L, LUA_GCCOUNT, 0) * 1024 + lua_gc(L, LUA_GCCOUNTB, 0);
    for (int i = 0; i < kHandles; ++i) {
      scripting::bind::Push(L, objects[i]);
      lua_rawseti(L, -2, i + 1);
    }
    lua_gc(L, LUA_GCCOLLECT, 0);
    const int after = lua_gc(L, LUA_GCCOUNT, 0) * 1024 + lua_gc(L, LUA_GCCOUNTB, 0);
    bytes_per_handle = static_cast<double>(after - before) / kHandles;
  }
  state.counters["lua_bytes_per_handle"] = bytes_per_handle;
  state.counters["handles"] = kHandles;
  for (auto* object : objects) engine::World::Get().Destroy(object);
}
BENCHMARK(BM_HandleMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
