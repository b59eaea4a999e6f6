#include "engine/bundle/shader_asset.h"

#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/bundle/file_io.h"
#include "engine/bundle/json_reading.h"

namespace engine {
namespace {

using json_reading::Json;

// Holds weak references, so being listed here does not keep a shader alive. An entry whose shader
// is gone stays until the same name is decoded again. The transparent comparison lets a
// string_view be looked up without building a string.
std::map<std::string, std::weak_ptr<ShaderAsset>, std::less<>>& LoadedShaders() {
  static std::map<std::string, std::weak_ptr<ShaderAsset>, std::less<>> shaders;
  return shaders;
}

// The source files a description's passes name, each once.
std::vector<std::string> NamedSources(const Json& doc) {
  std::vector<std::string> files;
  for (const Json& pass : json_reading::OptionalArray(doc, "passes")) {
    json_reading::RequireObject(pass, "each entry of 'passes'");
    for (const char* stage : {"vertex", "fragment"}) {
      std::string file = json_reading::RequireString(pass, stage);
      // Passes often share a source, so repeats are dropped: two passes using a.vert with a.frag
      // and b.frag give three names, and each file is read once.
      if (std::find(files.begin(), files.end(), file) == files.end()) files.push_back(file);
    }
  }
  return files;
}

}  // namespace

ShaderAsset::ShaderAsset(std::string name, std::vector<Pass> passes, int queue,
                         PropertyValue::Object properties)
    : Asset(kKind, std::move(name)),
      passes_(std::move(passes)),
      queue_(queue),
      properties_(std::move(properties)) {}

std::shared_ptr<ShaderAsset> ShaderAsset::Decode(std::string name,
                                                 std::span<const std::uint8_t> json) {
  const Json doc = json_reading::Parse(json);
  json_reading::RequireObject(doc, "a shader");
  const Json* sources = doc.contains("sources") ? &doc["sources"] : nullptr;
  std::vector<Pass> passes;
  for (const Json& entry : json_reading::OptionalArray(doc, "passes")) {
    json_reading::RequireObject(entry, "each entry of 'passes'");
    const std::string where = "pass " + std::to_string(passes.size() + 1);
    Pass pass;
    for (auto [stage, out] :
         {std::pair{"vertex", &pass.vertex_source}, std::pair{"fragment", &pass.fragment_source}}) {
      const std::string file = json_reading::RequireString(entry, stage);
      if (!sources || !sources->contains(file) || !(*sources)[file].is_string())
        throw std::runtime_error(where + ": the " + stage + " source '" + file + "' is missing");
      *out = (*sources)[file].get<std::string>();
    }
    pass.blend = json_reading::OptionalString(entry, "blend", "alpha");
    if (pass.blend != "alpha" && pass.blend != "additive" && pass.blend != "off")
      throw std::runtime_error(where + ": blend '" + pass.blend +
                               "' is not alpha, additive or off");
    pass.depth_test = json_reading::OptionalBool(entry, "depthTest", false);
    pass.depth_write = json_reading::OptionalBool(entry, "depthWrite", false);
    pass.cull_back = json_reading::OptionalString(entry, "cull", "off") == "back";
    passes.push_back(std::move(pass));
  }
  if (passes.empty()) throw std::runtime_error("a shader needs at least one pass");
  auto shader = std::make_shared<ShaderAsset>(std::move(name), std::move(passes),
                                              json_reading::OptionalInt(doc, "queue", 3000),
                                              json_reading::ToPropertyObject(doc, "properties"));
  shader->set_shader_name(json_reading::OptionalString(doc, "name", shader->name()));
  LoadedShaders()[shader->shader_name()] = shader;
  return shader;
}

// An entry whose shader has been released locks to null, so callers see the same result as for a
// name that was never decoded.
std::shared_ptr<ShaderAsset> ShaderAsset::Loaded(std::string_view name) {
  auto it = LoadedShaders().find(name);
  return it == LoadedShaders().end() ? nullptr : it->second.lock();
}

std::vector<std::uint8_t> InlineShaderSources(std::span<const std::uint8_t> json,
                                              const ShaderSourceReader& read) {
  Json doc = json_reading::Parse(json);
  json_reading::RequireObject(doc, "a shader");
  Json sources = Json::object();
  for (const std::string& file : NamedSources(doc)) {
    // SourcesIn joins the name to its folder, so separators and dot names are refused before the
    // reader sees them.
    if (file.empty() || file.find('/') != std::string::npos ||
        file.find('\\') != std::string::npos || file == "." || file == "..")
      throw std::runtime_error("source '" + file + "' is not a file name beside the shader");
    auto text = read(file);
    if (!text) throw std::runtime_error("source '" + file + "' cannot be read");
    sources[file] = *text;
  }
  // Replaces any "sources" the description already had, so texts no pass names are not carried
  // along.
  doc["sources"] = std::move(sources);
  const std::string text = doc.dump();
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

ShaderSourceReader SourcesIn(std::filesystem::path folder, std::size_t max_bytes) {
  return [folder = std::move(folder),
          max_bytes](const std::string& file) -> std::optional<std::string> {
    // With an error code, a failed file query yields false instead of throwing, so it becomes
    // nullopt and InlineShaderSources reports the source by name.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(folder / file, ec)) return std::nullopt;
    const auto bytes = ReadWholeFile(folder / file, max_bytes);
    return std::string(bytes.begin(), bytes.end());
  };
}

bool IsShaderSourceFile(std::string_view file_name) {
  for (std::string_view suffix : {".vert", ".frag", ".glsl"})
    if (file_name.size() > suffix.size() && file_name.ends_with(suffix)) return true;
  return false;
}

}  // namespace engine
