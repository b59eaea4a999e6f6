#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/bundle/asset.h"
#include "engine/bundle/property_value.h"

namespace engine {

// A shader as content describes it: one or more passes, each naming a GLSL 330 vertex and
// fragment source, with its blending, depth and culling; the render queue its materials start
// with; and its properties' default values.
//
// The description names its sources by file ("glow.frag", beside the description); the stored
// asset carries them in "sources" (InlineShaderSources), so a bundle entry stands alone.
class ShaderAsset : public Asset {
 public:
  static constexpr AssetKind kKind = AssetKind::Shader;

  struct Pass {
    std::string vertex_source;
    std::string fragment_source;
    std::string blend = "alpha";  // "alpha", "additive" or "off"
    bool depth_test = false;
    bool depth_write = false;
    bool cull_back = false;
  };

  ShaderAsset(std::string name, std::vector<Pass> passes, int queue,
              PropertyValue::Object properties);
  // Decodes {"name", "queue", "properties", "passes": [{"vertex", "fragment", "blend",
  // "depthTest", "depthWrite", "cull"}], "sources": {file: text}}; throws std::runtime_error
  // naming the pass and the source that is missing or wrong. "name" is the name the shader is
  // found by ("DIY/GaussianBlur", which no file name can carry); it defaults to the asset's.
  static std::shared_ptr<ShaderAsset> Decode(std::string name, std::span<const std::uint8_t> json);

  const std::vector<Pass>& passes() const { return passes_; }
  int queue() const { return queue_; }
  const PropertyValue::Object& properties() const { return properties_; }
  // The name materials find the shader by.
  const std::string& shader_name() const { return shader_name_.empty() ? name() : shader_name_; }
  void set_shader_name(std::string name) { shader_name_ = std::move(name); }

  // The loaded shader asset of that shader name (the last one decoded that is still held), or
  // nullptr.
  static std::shared_ptr<ShaderAsset> Loaded(std::string_view name);

 private:
  std::vector<Pass> passes_;
  int queue_;
  PropertyValue::Object properties_;
  std::string shader_name_;
};

// Reads a source file named by a shader description; nullopt when there is none.
using ShaderSourceReader = std::function<std::optional<std::string>(const std::string& file)>;

// The description with every source its passes name put into "sources"; throws
// std::runtime_error naming a source that cannot be read or a name that is not a plain file name.
std::vector<std::uint8_t> InlineShaderSources(std::span<const std::uint8_t> json,
                                              const ShaderSourceReader& read);

// Reads sources from the files of `folder` (each at most `max_bytes`).
ShaderSourceReader SourcesIn(std::filesystem::path folder, std::size_t max_bytes);

// Whether a file is a GLSL source (".vert", ".frag", ".glsl"): packed inside the shaders that
// name it, not as an asset of its own.
bool IsShaderSourceFile(std::string_view file_name);

}  // namespace engine
