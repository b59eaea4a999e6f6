#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// Text conversions of the protocol and of the scripts' byte helpers. Text inside the shell is
// UTF-8; what cannot be decoded becomes U+FFFD (or "?" for ASCII), never an error.

// GB18030 is the encoding of text the game servers send (iconv).
std::string DecodeGB18030(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> EncodeGB18030(std::string_view utf8);

std::vector<std::uint8_t> Utf8ToUtf16Le(std::string_view utf8);
std::string Utf16LeToUtf8(std::span<const std::uint8_t> bytes);
// Characters outside ASCII become "?", one per character.
std::vector<std::uint8_t> Utf8ToAscii(std::string_view utf8);
std::string AsciiToUtf8(std::span<const std::uint8_t> bytes);
// The bytes as UTF-8 text, with every invalid sequence replaced.
std::string SanitizeUtf8(std::span<const std::uint8_t> bytes);
// A text body: UTF-8 unless it starts with the byte-order mark of UTF-16 or UTF-32 (either byte
// order); the mark itself (a UTF-8 one too) is not part of the text.
std::string DecodeUnicodeText(std::span<const std::uint8_t> bytes);
// Where the first byte that starts no valid UTF-8 sequence is; nullopt when all of it is valid.
std::optional<std::size_t> FirstInvalidUtf8(std::string_view text);

}  // namespace core
