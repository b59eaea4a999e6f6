/*
 * Lets tests drive code that talks to a script host without a Lua runtime: the test fills the
 * function map, the code under test calls by name, and one journal keeps calls and lifecycle
 * events in order.
 */
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/base.h"
#include "core/script_host.h"

namespace core_test {

// A stand-in Lua host: functions are C++ lambdas registered by name; every call is journaled.
class FakeScriptHost : public core::Manager, public core::ScriptHost {
 public:
  std::map<std::string, std::function<core::ScriptValues(const core::ScriptValues&)>> functions;
  std::vector<std::string> journal;

  std::optional<core::ScriptValues> CallFunction(const std::string& name,
                                                 const core::ScriptValues& args) override {
    auto it = functions.find(name);
    // A missing function leaves no journal entry, and its nullopt differs from the empty list of a
    // function that returned nothing.
    if (it == functions.end()) return std::nullopt;
    journal.push_back("call " + name);
    return it->second(args);
  }
  void InitStart(const std::string& space, std::function<void()> done) override {
    journal.push_back("start " + space);
    // Completion is synchronous, so whatever the callback does has happened before InitStart
    // returns.
    done();
  }
  void DoFile(const std::string& file) override { journal.push_back("run " + file); }
  void LuaGC() override { journal.push_back("gc"); }
  void Close() override { journal.push_back("close"); }
};

}  // namespace core_test
