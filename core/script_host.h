#pragma once

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace core {

// A value crossing between the shell and the scripts: nil, a boolean, a number, a text, or a
// shell object (held in std::any) that the Lua host knows how to hand to the scripts.
using ScriptValue = std::variant<std::monostate, bool, double, std::string, std::any>;
using ScriptValues = std::vector<ScriptValue>;

// A script function handed to the shell. Its holder releases it by dropping the last pointer;
// a released function is never called again.
class ScriptFunction {
 public:
  virtual ~ScriptFunction() = default;
  virtual void Call(const ScriptValues& args) = 0;
};

// What the shell needs of the Lua host. The manager registered as "LuaManager" implements it;
// until one is registered, by-name calls into the scripts do nothing.
class ScriptHost {
 public:
  virtual ~ScriptHost() = default;
  // Calls a global function or a dotted "Table.Function"; nothing when it does not exist.
  virtual std::optional<ScriptValues> CallFunction(const std::string& name,
                                                   const ScriptValues& args) = 0;
  // Starts the scripts of a space; `done` runs once they are reachable.
  virtual void InitStart(const std::string& space, std::function<void()> done) = 0;
  virtual void DoFile(const std::string& file) = 0;
  virtual void LuaGC() = 0;
  virtual void Close() = 0;
};

}  // namespace core
