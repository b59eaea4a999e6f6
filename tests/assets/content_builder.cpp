#include "tests/assets/content_builder.h"
#include "tests/support/audio_capture.h"
#include "tests/support/box_font.h"
#include "tests/support/gltf_builder.h"

#include <stb_image_write.h>
#include <fstream>
#include <stdexcept>

namespace assets_testing {

Bytes ToBytes(std::string_view text) {
  return {text.begin(), text.end()};
}
std::string ToText(const Bytes& bytes) {
  return {bytes.begin(), bytes.end()};
}

// Pixels are laid out row by row, four bytes each. In Png(16, 8) the last pixel, x = 15 and y = 7,
// is (15, 7, 22, 255).
Bytes Png(int width, int height) {
  std::vector<std::uint8_t> rgba;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      rgba.insert(rgba.end(), {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                               static_cast<std::uint8_t>(x + y), 255});
  Bytes bytes;
  // The encoder may deliver its output in several pieces, so each call appends. The lambda
  // captures nothing, as a C callback requires, and receives the buffer through context.
  auto append = [](void* context, void* data, int size) {
    auto* out = static_cast<Bytes*>(context);
    out->insert(out->end(), static_cast<std::uint8_t*>(data),
                static_cast<std::uint8_t*>(data) + size);
  };
  if (!stbi_write_png_to_func(append, &bytes, width, height, 4, rgba.data(), width * 4))
    throw std::runtime_error("cannot encode a test PNG");
  return bytes;
}

Bytes Wav(int channels, int frequency, int frames) {
  return testing_support::WavBytes(channels, frequency,
                                   std::vector<float>(static_cast<std::size_t>(frames) * channels));
}

Bytes Ogg() {
  return ReadBytes(std::filesystem::path(HALLSHELL_TEST_DATA) / "tone.ogg");
}

Bytes Font() {
  return testing_fonts::BoxFont();
}

std::filesystem::path WriteFile(const std::filesystem::path& file, const Bytes& bytes) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // A failed open leaves the stream in a failed state that the write does not clear, so this check
  // covers both.
  if (!out) throw std::runtime_error("cannot write " + file.string());
  return file;
}

std::filesystem::path WriteFile(const std::filesystem::path& file, std::string_view text) {
  return WriteFile(file, ToBytes(text));
}

Bytes ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteSampleSpace(const std::filesystem::path& folder) {
  const auto common = folder / "common";
  WriteFile(common / "cards.png", Png(16, 8));
  WriteFile(common / "ace.sprite.json",
            R"({"texture": "cards", "rect": [4, 2, 8, 4], "pivot": [0, 1], "pixelsPerUnit": 50})");
  WriteFile(common / "faces.atlas.json", R"({"texture": "cards", "sprites": [
      {"name": "left", "rect": [0, 0, 8, 8]}, {"name": "right", "rect": [8, 0, 8, 8], "pivot": [1, 0]}]})");
  WriteFile(common / "spark.skeleton.json", R"({"atlas": "faces",
      "bones": [{"name": "root"}, {"name": "tip", "parent": "root", "length": 8, "x": 4}],
      "slots": [{"name": "glow", "bone": "tip", "attachment": "left",
                 "attachments": {"left": {}, "right": {"rotation": 90}}}],
      "events": {"flash": {"int": 1}},
      "animations": {"shine": {"bones": {"tip": {"rotate": [{"time": 0, "angle": 0, "curve": [0.25, 0, 0.75, 1]}, {"time": 1, "angle": 90}]}},
                               "slots": {"glow": {"attachment": [{"time": 0.5, "name": "right"}]}},
                               "events": [{"time": 0.5, "name": "flash"}]}}})");
  WriteFile(common / "prefabs" / "Card.template.json", R"({"name": "Card", "layer": 5,
      "components": [{"type": "Image", "properties": {"sprite": "ace", "color": [1, 1, 1, 1]}}]})");
  WriteFile(
      common / "face.material.json",
      R"({"shader": "Unlit/Texture", "properties": {"_MainTex": "cards", "_Tiling": [13, 5]}})");
  WriteFile(common / "turn.controller.json",
            R"({"parameters": [{"name": "open", "type": "trigger"}],
      "states": [{"name": "Idle", "loop": true,
                  "transitions": [{"to": "Turn", "conditions": [{"parameter": "open"}]}]},
                 {"name": "Turn", "clip": "Take 001", "speed": 2}]})");
  WriteFile(common / "Take 001.clip.json", R"({"length": 0.5, "curves": [{"path": "Group001",
      "property": "rotation", "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 0.5, "value": [0, 180, 0]}]}],
      "events": [{"time": 0.5, "method": "CallBack"}]})");
  WriteFile(common / "hall.ttf", Font());
  const auto hero = testing_models::SkinnedStrip().Glb();
  WriteFile(common / "hero.glb", Bytes(hero.begin(), hero.end()));
  WriteFile(common / "notice.txt", "欢迎\n");
  const auto ui = folder / "ui";
  WriteFile(ui / "LoginPanel.template.json",
            R"({"name": "LoginPanel", "children": [{"name": "Sure", "active": false}]})");
  WriteFile(ui / "bundle.json", R"({"dependencies": ["common"]})");
  const auto sound = folder / "sound";
  WriteFile(sound / "click.wav", Wav(2, 22050, 2205));
  WriteFile(sound / "music.ogg", Ogg());
  const auto lua = folder / "lua";
  WriteFile(lua / "Main.lua", "function Main() end\n");
  WriteFile(lua / "Lobby" / "Lobby.lua", "Lobby = {}\n");
  WriteFile(lua / "Base" / "Util" / "Helper.lua", "Helper = {}\n");
}

}  // namespace assets_testing
