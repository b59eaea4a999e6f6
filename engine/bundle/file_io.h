#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

namespace engine {

// Reads a whole file. Throws std::runtime_error naming the file when it cannot be read or is
// larger than `max_bytes`.
std::vector<std::uint8_t> ReadWholeFile(const std::filesystem::path& file, std::uint64_t max_bytes);

// Writes a file through a temporary beside it renamed over the target, so readers never see a
// half-written file. Creates the parent folder. Throws std::runtime_error naming the file.
void WriteFileAtomically(const std::filesystem::path& file, std::span<const std::uint8_t> bytes);

// The local file a location names: a "file://" location or a plain path. Throws
// std::runtime_error for any other scheme (remote locations are fetched by the web layer).
std::filesystem::path LocalPathOf(std::string_view location);

}  // namespace engine
