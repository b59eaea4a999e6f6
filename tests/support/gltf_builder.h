#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace testing_models {

// Builds small glTF 2.0 models for tests: accessors are appended to one binary buffer, the rest
// of the document is plain JSON in `doc` for the test to fill.
class GltfBuilder {
 public:
  GltfBuilder();

  // An accessor of floats ("SCALAR", "VEC2", "VEC3", "VEC4", "MAT4").
  int Floats(const std::vector<float>& values, const std::string& type);
  // An accessor of unsigned 16-bit integers (indices, joints).
  int Shorts(const std::vector<std::uint16_t>& values, const std::string& type,
             bool indices = false);

  // The document with the buffer embedded as a base64 data URI.
  std::string Gltf() const;
  // The binary container: JSON chunk and BIN chunk.
  std::vector<std::uint8_t> Glb() const;

  nlohmann::json doc;

 private:
  int View(const void* data, std::size_t size, int target);
  std::vector<std::uint8_t> bin_;
};

// A strip of two quads along x (0..2 wide, 0..1 high, 6 vertices) skinned to two joints: the
// left column follows "Root", the right column follows "Tip" (a child of "Root" at x = 2),
// the middle column is split half and half. Nodes: "Model" (root, holding the mesh "Strip" with
// skin 0), "Root", "Tip".
GltfBuilder SkinnedStrip();

}  // namespace testing_models
