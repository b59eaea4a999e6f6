/*
 * Converts text between UTF-8 and other encodings along two paths. GB18030 goes through iconv,
 * wrapped by Converter; the rest goes through NextCodePoint, which decodes one UTF-8 character,
 * and AppendUtf8, which encodes one. DecodeUnicodeText chooses a decoder by the leading byte-order
 * mark and hands UTF-16 and UTF-8 on to the functions here. Bad input is replaced and decoding
 * goes on; the explicit throw is for a conversion iconv cannot open.
 */
#include "core/text_encoding.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <stdexcept>

#include <iconv.h>

namespace core {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// One iconv descriptor per thread and direction: opening one costs more than a short conversion.
class Converter {
 public:
  // Throwing here means the destructor does not run, so iconv_close never sees the invalid
  // descriptor.
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1))
      throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " + to +
                               ": " + std::strerror(errno));
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts all of input; a byte that starts no valid sequence is replaced and skipped.
  std::string Convert(std::string_view input, std::string_view replacement) {
    // The descriptor is reused between calls, so any shift state left by the previous text is
    // cleared first.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    std::string output(input.size() * 2 + 16, '\0');
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    std::size_t used = 0;
    while (true) {
      // The write pointer is worked out afresh in each round, because a resize below may have
      // moved the buffer.
      char* out = output.data() + used;
      std::size_t outLeft = output.size() - used;
      // Input can already be used up here when it was empty or its bad last byte was just skipped.
      // The call with null input then writes whatever the descriptor still holds.
      const std::size_t result = inLeft ? iconv(cd_, &in, &inLeft, &out, &outLeft)
                                        : iconv(cd_, nullptr, nullptr, &out, &outLeft);
      used = output.size() - outLeft;
      if (result != static_cast<std::size_t>(-1)) {
        if (inLeft == 0) break;
        continue;
      }
      // The output is full. iconv has already moved in and inLeft past what it converted, so the
      // next round goes on from there with a doubled buffer.
      if (errno == E2BIG) {
        output.resize(output.size() * 2);
      } else {  // EILSEQ or EINVAL (a sequence cut short at the end)
        // The replacement is inserted at the end of the finished output, and at least 16 spare
        // bytes are kept for the next round.
        output.replace(used, 0, replacement);
        used += replacement.size();
        if (output.size() < used + 16) output.resize(output.size() * 2 + 16);
        ++in;
        --inLeft;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
      }
    }
    output.resize(used);
    return output;
  }

 private:
  iconv_t cd_;
};

std::string_view AsText(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::vector<std::uint8_t> AsBytes(std::string_view text) {
  return {text.begin(), text.end()};
}

// Does no checking of its own: callers must pass a code point up to 0x10FFFF that is no surrogate.
// Example: U+20AC takes the three-byte branch and becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Decodes the character at pos and moves past it; an invalid sequence gives U+FFFD and skips
// its lead byte only, so decoding resynchronises at the next possible lead.
char32_t NextCodePoint(std::string_view text, std::size_t& pos) {
  // The position moves before any check, so every return makes progress and the loops built on
  // this function end.
  const auto lead = static_cast<unsigned char>(text[pos++]);
  if (lead < 0x80) return lead;
  int extra;
  char32_t c;
  // The smallest code point that needs this length. It rejects overlong forms: C0 AF decodes to
  // 0x2F, which is below 0x80.
  char32_t min;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1, c = lead & 0x1F, min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, c = lead & 0x0F, min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, c = lead & 0x07, min = 0x10000;
  } else {
    // A continuation byte without a lead, or a byte from F8 up.
    return kReplacement;
  }
  if (pos + extra > text.size()) return kReplacement;
  for (int i = 0; i < extra; ++i) {
    const auto next = static_cast<unsigned char>(text[pos + i]);
    // pos still stands just after the lead, so the byte that broke the sequence is decoded next:
    // E4 41 42 gives U+FFFD, "A", "B".
    if ((next & 0xC0) != 0x80) return kReplacement;
    c = (c << 6) | (next & 0x3F);
  }
  // Surrogates are no characters in UTF-8 either. ED A0 80 decodes to 0xD800 and ends up as three
  // U+FFFD, one for each byte.
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return kReplacement;
  pos += extra;
  return c;
}

template <class Visit>
void ForEachCodePoint(std::string_view utf8, Visit visit) {
  for (std::size_t pos = 0; pos < utf8.size();) visit(NextCodePoint(utf8, pos));
}

}  // namespace

std::string DecodeGB18030(std::span<const std::uint8_t> bytes) {
  // A descriptor carries conversion state, so threads must not share one; each thread opens its
  // own on its first call.
  thread_local Converter converter("UTF-8", "GB18030");
  return converter.Convert(AsText(bytes), "\xEF\xBF\xBD");
}

std::vector<std::uint8_t> EncodeGB18030(std::string_view utf8) {
  thread_local Converter converter("GB18030", "UTF-8");
  return AsBytes(converter.Convert(utf8, "?"));
}

std::vector<std::uint8_t> Utf8ToUtf16Le(std::string_view utf8) {
  std::vector<std::uint8_t> out;
  // Two bytes of output per input byte is the upper limit, reached by ASCII and by invalid bytes.
  out.reserve(utf8.size() * 2);
  auto unit = [&out](char32_t u) {
    out.push_back(static_cast<std::uint8_t>(u & 0xFF));
    out.push_back(static_cast<std::uint8_t>(u >> 8));
  };
  ForEachCodePoint(utf8, [&](char32_t c) {
    if (c < 0x10000) {
      unit(c);
    } else {
      // Above 0xFFFF a character needs a surrogate pair, ten bits in each half. U+1F600 less
      // 0x10000 is 0xF600, giving D83D and DE00, written as 3D D8 00 DE.
      unit(0xD800 + ((c - 0x10000) >> 10));
      unit(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  });
  return out;
}

std::string Utf16LeToUtf8(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size());
  auto unitAt = [&bytes](std::size_t i) -> char32_t { return bytes[i] | (bytes[i + 1] << 8); };
  std::size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    const char32_t u = unitAt(i);
    // A high surrogate counts only with a complete low one after it. Otherwise it is replaced
    // alone and the following unit is decoded by itself.
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
      const char32_t low = unitAt(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        // Skips the low half; the loop header adds the other two bytes.
        i += 2;
        continue;
      }
    }
    AppendUtf8(out, (u >= 0xD800 && u <= 0xDFFF) ? kReplacement : u);
  }
  if (i < bytes.size()) AppendUtf8(out, kReplacement);  // an odd byte at the end
  return out;
}

std::vector<std::uint8_t> Utf8ToAscii(std::string_view utf8) {
  std::vector<std::uint8_t> out;
  out.reserve(utf8.size());
  // Invalid input arrives as U+FFFD, which is not ASCII, so it becomes "?" as well.
  ForEachCodePoint(
      utf8, [&out](char32_t c) { out.push_back(c < 0x80 ? static_cast<std::uint8_t>(c) : '?'); });
  return out;
}

std::string AsciiToUtf8(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (auto b : bytes) out += b < 0x80 ? static_cast<char>(b) : '?';
  return out;
}

std::string DecodeUnicodeText(std::span<const std::uint8_t> bytes) {
  auto startsWith = [&bytes](std::initializer_list<std::uint8_t> mark) {
    return bytes.size() >= mark.size() && std::equal(mark.begin(), mark.end(), bytes.begin());
  };
  // UTF-32 first: its little-endian mark starts with UTF-16's.
  if (startsWith({0xFF, 0xFE, 0x00, 0x00}) || startsWith({0x00, 0x00, 0xFE, 0xFF})) {
    const bool little = bytes[0] == 0xFF;
    std::string out;
    std::size_t i = 4;
    for (; i + 3 < bytes.size(); i += 4) {
      // The top byte is widened before its shift, since shifting an int by 24 could run into the
      // sign bit.
      const char32_t c = little ? bytes[i] | bytes[i + 1] << 8 | bytes[i + 2] << 16 |
                                      static_cast<char32_t>(bytes[i + 3]) << 24
                                : static_cast<char32_t>(bytes[i]) << 24 | bytes[i + 1] << 16 |
                                      bytes[i + 2] << 8 | bytes[i + 3];
      AppendUtf8(out, c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) ? kReplacement : c);
    }
    // One to three bytes left over give a single U+FFFD.
    if (i < bytes.size()) AppendUtf8(out, kReplacement);
    return out;
  }
  if (startsWith({0xFF, 0xFE})) return Utf16LeToUtf8(bytes.subspan(2));
  if (startsWith({0xFE, 0xFF})) {
    std::vector<std::uint8_t> swapped(bytes.begin() + 2, bytes.end());
    // Swapping each pair lets the little-endian decoder do the work. An odd last byte stays where
    // it is and is replaced there.
    for (std::size_t i = 0; i + 1 < swapped.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);
    return Utf16LeToUtf8(swapped);
  }
  if (startsWith({0xEF, 0xBB, 0xBF})) return SanitizeUtf8(bytes.subspan(3));
  return SanitizeUtf8(bytes);
}

std::optional<std::size_t> FirstInvalidUtf8(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    // NextCodePoint returns U+FFFD both for bad bytes and for a real U+FFFD in the text, so the
    // source bytes decide which it was. For "ab" followed by FF the result is 2.
    if (NextCodePoint(text, pos) == kReplacement && text.substr(start, 3) != "\xEF\xBF\xBD")
      return start;
  }
  return std::nullopt;
}

// Valid text comes out byte for byte the same, because overlong forms are rejected and every
// accepted character is encoded in its shortest form.
std::string SanitizeUtf8(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size());
  ForEachCodePoint(AsText(bytes), [&out](char32_t c) { AppendUtf8(out, c); });
  return out;
}

}  // namespace core
