// Makes the seed corpus of the glTF loader's fuzz target: the skinned test strip as text and as
// a binary container, and one with an animation.
#include <filesystem>
#include <fstream>
#include <iostream>

#include "tests/support/gltf_builder.h"

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  if (argc != 2) {
    std::cerr << "usage: make_render_fuzz_seeds OUTPUT_FOLDER\n";
    return 2;
  }
  const fs::path folder = fs::path(argv[1]) / "gltf_loader";
  fs::remove_all(folder);
  fs::create_directories(folder);
  auto write = [&](const char* name, const auto& bytes) {
    std::ofstream out(folder / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  };
  testing_models::GltfBuilder strip = testing_models::SkinnedStrip();
  write("strip.gltf", strip.Gltf());
  write("strip.glb", strip.Glb());
  const int times = strip.Floats({0, 1}, "SCALAR");
  const int moves = strip.Floats({2, 0, 0, 2, 1, 0}, "VEC3");
  strip.doc["animations"] = nlohmann::json::array(
      {{{"samplers", nlohmann::json::array({{{"input", times}, {"output", moves}}})},
        {"channels",
         nlohmann::json::array(
             {{{"sampler", 0}, {"target", {{"node", 2}, {"path", "translation"}}}}})}}});
  write("animated.glb", strip.Glb());
  return 0;
}
