#pragma once

#include <cstdint>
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

}  // namespace core
