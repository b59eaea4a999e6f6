#include "scripting/api_docs.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "scripting/bind/registry.h"

namespace fs = std::filesystem;

namespace scripting {
namespace {

using bind::ClassInfo;
using bind::ClassKind;
using bind::FunctionInfo;
using bind::FunctionKind;
using bind::PropertyInfo;
using bind::PropertyKind;
using bind::SignatureDoc;

std::string TypeOf(bind::TypeNameFn fn) {
  return fn ? fn() : "any";
}

std::string SignatureText(const FunctionInfo& f, const SignatureDoc& doc) {
  std::string text = "(";
  bool first = true;
  for (const auto& p : doc.params) {
    if (f.kind == FunctionKind::Method && p.name == "self") continue;
    text += (first ? "" : ", ") + p.name + (p.optional ? "?" : "") + ": " + TypeOf(p.type);
    first = false;
  }
  text += ")";
  if (doc.result) text += " -> " + TypeOf(doc.result);
  return text;
}

const char* KindText(ClassKind kind) {
  switch (kind) {
    case ClassKind::Library:
      return "static library";
    case ClassKind::Object:
      return "engine object (reads as destroyed once the object is gone)";
    case ClassKind::Shared:
      return "shared object";
    case ClassKind::Value:
      return "value (copied)";
  }
  return "";
}

std::string ModuleFile(const std::string& module) {
  return (module.empty() ? std::string("global") : module) + ".lua";
}

// Markdown table cells must not contain "|".
std::string Cell(std::string text) {
  for (size_t at = text.find('|'); at != std::string::npos; at = text.find('|', at + 2))
    text.replace(at, 1, "\\|");
  return text;
}

void MarkdownClass(const ClassInfo& cls, std::string& out) {
  out += "### " + cls.lua_name() + "\n\n";
  out += std::string("Kind: ") + KindText(cls.kind);
  if (cls.base) out += ". Base: `" + cls.base->lua_name() + "`";
  out += ".\n\n";
  if (!cls.doc.empty()) out += cls.doc + "\n\n";
  if (cls.functions.empty() && cls.properties.empty() && !cls.indexer) {
    out += "No members of its own.\n\n";
    return;
  }
  out += "| member | kind | signature or type |\n|---|---|---|\n";
  for (const FunctionInfo& f : cls.functions) {
    const char* kind = f.kind == FunctionKind::Method        ? "method"
                       : f.kind == FunctionKind::Constructor ? "constructor"
                       : f.name.rfind("__", 0) == 0          ? "metamethod"
                                                             : "static function";
    for (const auto& overload : f.overloads) {
      out += "| `" + f.name + "` | " + kind + " | `" + Cell(SignatureText(f, overload->doc)) + "`" +
             (f.doc.empty() ? "" : " " + Cell(f.doc)) + " |\n";
    }
  }
  for (const PropertyInfo& p : cls.properties) {
    std::string kind = p.kind == PropertyKind::Constant ? "constant"
                       : p.kind == PropertyKind::Static ? "static property"
                                                        : "property";
    kind += p.writable ? ", read-write" : ", read-only";
    out += "| `" + p.name + "` | " + kind + " | `" + Cell(TypeOf(p.type)) + "`" +
           (p.doc.empty() ? "" : " " + Cell(p.doc)) + " |\n";
  }
  if (cls.indexer)
    out +=
        "| `[i]`, `#` | index from 0, read-write | `" + TypeOf(cls.indexer->element_type) + "` |\n";
  out += "\n";
}

void StubFunction(const ClassInfo& cls, const FunctionInfo& f, std::string& out) {
  if (f.name.rfind("__", 0) == 0 || f.overloads.empty()) return;
  const SignatureDoc& main = f.overloads.front()->doc;
  const bool method = f.kind == FunctionKind::Method;
  std::vector<std::string> names;
  for (const auto& p : main.params) {
    if (method && p.name == "self") continue;
    out += "---@param " + p.name + (p.optional ? "?" : "") + " " + TypeOf(p.type) + "\n";
    names.push_back(p.name);
  }
  if (main.result) out += "---@return " + TypeOf(main.result) + "\n";
  for (size_t k = 1; k < f.overloads.size(); ++k) {
    const SignatureDoc& other = f.overloads[k]->doc;
    out += "---@overload fun(";
    bool first = true;
    if (method) {
      out += "self: " + cls.lua_name();
      first = false;
    }
    for (const auto& p : other.params) {
      if (method && p.name == "self") continue;
      out += (first ? "" : ", ") + p.name + (p.optional ? "?" : "") + ": " + TypeOf(p.type);
      first = false;
    }
    out += ")";
    if (other.result) out += ": " + TypeOf(other.result);
    out += "\n";
  }
  if (!f.doc.empty()) out += "--- " + f.doc + "\n";
  out += "function " + cls.lua_name() + (method ? ":" : ".") + f.name + "(";
  for (size_t k = 0; k < names.size(); ++k) out += (k ? ", " : "") + names[k];
  out += ") end\n\n";
}

void StubClass(const ClassInfo& cls, std::string& out) {
  if (!cls.doc.empty()) out += "--- " + cls.doc + "\n";
  out += "---@class " + cls.lua_name();
  if (cls.base) out += " : " + cls.base->lua_name();
  out += "\n";
  for (const PropertyInfo& p : cls.properties) {
    out += "---@field " + p.name + " " + TypeOf(p.type);
    std::string note = p.kind == PropertyKind::Constant ? "constant"
                       : p.kind == PropertyKind::Static ? "class-wide"
                                                        : "";
    if (!p.writable) note += note.empty() ? "read-only" : ", read-only";
    if (!p.doc.empty()) note += (note.empty() ? "" : "; ") + p.doc;
    out += note.empty() ? "\n" : " @" + note + "\n";
  }
  if (cls.indexer) out += "---@field [integer] " + TypeOf(cls.indexer->element_type) + "\n";
  out += cls.lua_name() + " = {}\n\n";
  for (const FunctionInfo& f : cls.functions) StubFunction(cls, f, out);
}

// Globals the host itself defines besides the bound classes.
const char* kHostGlobalsMarkdown = R"(## Host globals

| name | what |
|---|---|
| `WaitForSeconds(t)` | inside a coroutine: resumes on the first frame at least `t` seconds later |
| `WaitForFixedUpdate()` | inside a coroutine: resumes after the next fixed step |
| `WaitForEndOfFrame()` | inside a coroutine: resumes at the end of the current frame |
| `Yield(o)` | inside a coroutine: waits until the engine operation `o` is done (next frame for anything else) |
| `StartCoroutine(f, ...)` | creates a coroutine running `f(...)`, runs it to its first wait and returns it; its errors are raised with the coroutine's traceback |
| `StopCoroutine(co)` | cancels the wait `co` is suspended on; it is never resumed |
| `UpdateBeat`, `LateUpdateBeat`, `FixedUpdateBeat` | per-frame events once the lobby started: `:Add(func, obj)`, `:Remove(func, obj)`; listeners get `(obj, ...)` — the frame's time step and unscaled time step for `UpdateBeat`, the fixed step for `FixedUpdateBeat` |
| `lpeg`, `bit` | LPeg and LuaBitOp (the globals they register themselves) |
| `require "socket.core"` | the LuaSocket core |
| `require "cjson"`, `require "cjson.safe"` | lua-cjson and its protected variant |

Scripts are found by `require` and `LuaManager:DoFile` through the host's loader only (loose files on
the search paths, or script bundles in bundle mode). A name that would leave its folder ("..", an
absolute name, a back-slash) is refused.

)";

const char* kHostGlobalsStub = R"(---@meta
-- Globals the Lua host defines.

---@param t number
function WaitForSeconds(t) end
function WaitForFixedUpdate() end
function WaitForEndOfFrame() end
---@param o any
function Yield(o) end
---@param f function
---@return thread
function StartCoroutine(f, ...) end
---@param co thread
function StopCoroutine(co) end

---@class HallshellEvent
local HallshellEvent = {}
---@param func function
---@param obj? any
function HallshellEvent:Add(func, obj) end
---@param func function
---@param obj? any
function HallshellEvent:Remove(func, obj) end

---@type HallshellEvent
UpdateBeat = nil
---@type HallshellEvent
LateUpdateBeat = nil
---@type HallshellEvent
FixedUpdateBeat = nil
)";

}  // namespace

LuaApiDocs GenerateLuaApi() {
  const bind::Registry& registry = bind::Registry::Global();
  LuaApiDocs docs;
  std::vector<std::string> modules;
  for (const auto& cls : registry.classes())
    if (std::find(modules.begin(), modules.end(), cls->module) == modules.end())
      modules.push_back(cls->module);

  std::string& md = docs.markdown;
  md += "# Scripting API\n\n";
  md +=
      "Generated by `hallshell --lua-api DIR` from the bindings the shell registers; do not "
      "edit.\n";
  md += "Annotation stubs for editors (`---@class` form) are in `lua-stubs/`.\n\n";
  md +=
      "Conventions: methods are called with `obj:Method(...)`, static functions with "
      "`Class.Function(...)`, constructors with `Class.New(...)`. An overload is chosen by the "
      "count and types of the arguments; where none takes them as they are, a numeric string "
      "counts as a number, as in Lua's own library (so also for a property's new value). Arguments "
      "that fit no overload "
      "raise \"invalid arguments to method: Class.Method\" (\"invalid arguments to ctor method: "
      "Class.New\"), followed by which argument failed and why, as in \" (argument #2: integer "
      "expected, got nil)\" (arguments counted after the instance of an `obj:Method(...)` call) "
      "or \" (at most 2 arguments expected, got 3)\". Reading through a destroyed engine object "
      "raises \"attempt to index X on a "
      "nil value\"; `Engine.Object.IsNull(o)` tells whether `o` is nil or destroyed (Lua 5.1 "
      "never calls `__eq` to compare with nil). Scene objects and components belong to the scene; "
      "an asset (`Engine.Asset`) stays loaded while a script holds it. Sequences (arrays, lists) "
      "are Lua tables from 1; "
      "`Engine.ByteArray` is indexed from 0.\n\n";
  md += kHostGlobalsMarkdown;
  docs.stubs["host.lua"] = kHostGlobalsStub;
  for (const std::string& module : modules) {
    md += "## " + (module.empty() ? std::string("Global classes") : "Module " + module) + "\n\n";
    std::string& stub = docs.stubs[ModuleFile(module)];
    stub += "---@meta\n-- Generated by hallshell --lua-api; do not edit.\n\n";
    if (!module.empty()) stub += module + " = {}\n\n";
    for (const auto& cls : registry.classes()) {
      if (cls->module != module) continue;
      MarkdownClass(*cls, md);
      StubClass(*cls, stub);
    }
  }
  return docs;
}

void WriteLuaApi(const std::string& dir) {
  const LuaApiDocs docs = GenerateLuaApi();
  auto write = [](const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + path.string());
  };
  const fs::path stubs = fs::path(dir) / "lua-stubs";
  fs::create_directories(stubs);
  write(fs::path(dir) / "scripting-api.md", docs.markdown);
  for (const auto& [name, text] : docs.stubs) write(stubs / name, text);
}

}  // namespace scripting
