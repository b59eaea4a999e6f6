// The cost of a host call through the Android bridge, against the same call written by hand in
// the same run (the "ratio" counter; lower is better, 1 is no overhead):
//   BM_HostCallFromLua  p:GetServerIPAndPort("localhost", 9000) from Lua, through the binding,
//                       AndroidPlatform and the JNI host (the method found by name and argument
//                       types, texts converted through UTF-16, exceptions checked, the call's
//                       local references deleted), against a C++ JNI loop that keeps the method
//                       and passes modified UTF-8 strings (NewStringUTF, CallObjectMethod,
//                       GetStringUTFChars) (target <= 1.5). `cpp_ns_per_call` is the bridge called
//                       from C++, without Lua.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "engine/device.h"
#include "platform/android_platform.h"
#include "platform/java/java_activity.h"
#include "platform/java/java_vm.h"
#include "scripting/bind/lua_api.h"
#include "scripting/bind/state.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// The hand-written loop: its own instance of the host class, the method found once.
class DirectCall {
 public:
  explicit DirectCall(JNIEnv* env) : env_(env) {
    jclass cls = env_->FindClass("BenchHost");
    host_ = env_->NewGlobalRef(env_->NewObject(cls, env_->GetMethodID(cls, "<init>", "()V")));
    method_ =
        env_->GetMethodID(cls, "GetServerIPAndPort", "(Ljava/lang/String;I)Ljava/lang/String;");
  }
  std::string Call(const char* host, int port) {
    jstring argument = env_->NewStringUTF(host);
    auto result = static_cast<jstring>(env_->CallObjectMethod(host_, method_, argument, port));
    const char* chars = env_->GetStringUTFChars(result, nullptr);
    std::string text(chars);
    env_->ReleaseStringUTFChars(result, chars);
    env_->DeleteLocalRef(result);
    env_->DeleteLocalRef(argument);
    return text;
  }

 private:
  JNIEnv* env_;
  jobject host_;
  jmethodID method_;
};

// The benchmark runs more than once; a process starts its Java virtual machine once.
DirectCall& StartHost() {
  static DirectCall* direct = [] {
    engine::Device::Get().set_platform(engine::Platform::Android);
    platform::StartJavaHost(std::string(HALLSHELL_BENCH_HOST_JAR) + ":BenchHost");
    return new DirectCall(platform::JavaVm::Running()->Env());
  }();
  return *direct;
}

void BM_HostCallFromLua(benchmark::State& state) {
  DirectCall& direct = StartHost();
  scripting::bind::LuaState lua;
  lua.InstallBindings();
  lua.Run(R"(
    local p = CrossPlatform.Inst.PlatFormInstance
    function calls(n)
      local last
      for i = 1, n do last = p:GetServerIPAndPort("localhost", 9000) end
      return last
    end)",
          "bench");
  lua_State* L = lua.L();
  constexpr int kCalls = 1000;
  platform::AndroidPlatform android;
  Clock::duration direct_time{}, lua_time{}, cpp_time{};
  for (auto _ : state) {
    const auto a = Clock::now();
    for (int i = 0; i < kCalls; ++i) benchmark::DoNotOptimize(direct.Call("localhost", 9000));
    const auto b = Clock::now();
    lua_getglobal(L, "calls");
    lua_pushinteger(L, kCalls);
    if (lua_pcall(L, 1, 1, 0) != 0) {
      state.SkipWithError(lua_tostring(L, -1));
      break;
    }
    lua_pop(L, 1);
    const auto c = Clock::now();
    for (int i = 0; i < kCalls; ++i)
      benchmark::DoNotOptimize(android.GetServerIPAndPort("localhost", 9000));
    const auto d = Clock::now();
    direct_time += b - a;
    lua_time += c - b;
    cpp_time += d - c;
  }
  state.counters["direct_ns_per_call"] = Seconds(direct_time) * 1e9 / (state.iterations() * kCalls);
  state.counters["lua_ns_per_call"] = Seconds(lua_time) * 1e9 / (state.iterations() * kCalls);
  state.counters["cpp_ns_per_call"] = Seconds(cpp_time) * 1e9 / (state.iterations() * kCalls);
  state.counters["ratio"] = Seconds(lua_time) / Seconds(direct_time);
}
BENCHMARK(BM_HostCallFromLua)->Unit(benchmark::kMicrosecond);

}  // namespace
