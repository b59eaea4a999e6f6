#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// Real content for the asset tests: images, sounds, fonts, bundles and space source folders.
namespace assets_testing {

using Bytes = std::vector<std::uint8_t>;

Bytes ToBytes(std::string_view text);
std::string ToText(const Bytes& bytes);

// A PNG whose pixel (x, y) has the colour (x, y, x + y, 255) (each modulo 256).
Bytes Png(int width, int height);
// A 16-bit PCM WAV of silence.
Bytes Wav(int channels, int frequency, int frames);
// tests/assets/data/tone.ogg: mono, 8000 Hz, 2000 samples (0.25 s of a 440 Hz tone, made with
// oggenc -q -1).
Bytes Ogg();
// A small real TrueType font (tests/support/box_font.h).
Bytes Font();

// Writes a file (creating folders) and returns its path.
std::filesystem::path WriteFile(const std::filesystem::path& file, const Bytes& bytes);
std::filesystem::path WriteFile(const std::filesystem::path& file, std::string_view text);
Bytes ReadBytes(const std::filesystem::path& file);

// A space source folder with every kind of asset: bundles "common" (texture, sprite, atlas,
// template, material, controller, font, text), "ui" (a template; depends on common) and
// "sound" (a WAV and an OGG clip), and scripts Main.lua, Lobby/Lobby.lua, Base/Util/Helper.lua.
void WriteSampleSpace(const std::filesystem::path& folder);

}  // namespace assets_testing
