#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace engine {

// The MD5 digest of bytes as 32 lower-case hexadecimal characters: the content hash of a bundle
// and the digest of a file-list entry.
std::string Md5Hex(std::span<const std::uint8_t> bytes);
std::string Md5Hex(std::string_view text);

}  // namespace engine
