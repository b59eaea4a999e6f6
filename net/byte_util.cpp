/*
 * Converts numbers and text to byte arrays and back for the script bindings. Numbers are copied in
 * their native memory layout by two templates, ToBytes and FromBytes, while UTF-16 and ASCII text
 * goes through the core encoding functions. Operations that take an index pass through CheckRange
 * before touching memory, so a bad index throws std::out_of_range naming the operation. No state
 * is kept between calls.
 */
#include "net/byte_util.h"

#include <bit>
#include <cstring>
#include <stdexcept>

#include "core/text_encoding.h"

namespace net {
namespace {

// A big-endian build would reverse the bytes of each number, so it is refused at compile time.
static_assert(std::endian::native == std::endian::little, "conversions copy native bytes");

// Throws unless [index, index + count) lies inside an array of size bytes.
void CheckRange(const char* operation, std::size_t size, int index, int count) {
  // The sign tests come first because a negative value would turn into a huge one when cast.
  // Adding as size_t also avoids int overflow. With size 8, index 6 and count 4 give 10 > 8 and
  // throw; index 8 with count 0 passes.
  if (index < 0 || count < 0 || static_cast<std::size_t>(index) + count > size)
    throw std::out_of_range(std::string("ByteUtil.") + operation + ": " + std::to_string(count) +
                            " bytes at index " + std::to_string(index) +
                            " are outside an array of " + std::to_string(size) + " bytes");
}

template <class T>
ByteUtil::Bytes ToBytes(T value) {
  ByteUtil::Bytes bytes(sizeof(T));
  std::memcpy(bytes.data(), &value, sizeof(T));
  return bytes;
}

template <class T>
T FromBytes(const char* operation, std::span<const std::uint8_t> bytes, int startIndex) {
  CheckRange(operation, bytes.size(), startIndex, sizeof(T));
  T value;
  // Copied rather than read through a cast pointer, since startIndex need not be aligned for T. As
  // an int32, the bytes 01 02 00 00 give 1 + 2 * 256 = 513.
  std::memcpy(&value, bytes.data() + startIndex, sizeof(T));
  return value;
}

}  // namespace

ByteUtil::Bytes ByteUtil::intToBytes(std::int32_t num) {
  return ToBytes(num);
}
ByteUtil::Bytes ByteUtil::uintToBytes(std::uint32_t i) {
  return ToBytes(i);
}
ByteUtil::Bytes ByteUtil::ushortToBytes(std::uint16_t us) {
  return ToBytes(us);
}
ByteUtil::Bytes ByteUtil::floatToBytes(float f) {
  return ToBytes(f);
}

std::int32_t ByteUtil::bytesToInt(std::span<const std::uint8_t> bt, int startIndex) {
  return FromBytes<std::int32_t>("bytesToInt", bt, startIndex);
}
std::uint32_t ByteUtil::bytesToUInt(std::span<const std::uint8_t> bt, int startIndex) {
  return FromBytes<std::uint32_t>("bytesToUInt", bt, startIndex);
}
std::uint16_t ByteUtil::bytesToUShort(std::span<const std::uint8_t> bt, int startIndex) {
  return FromBytes<std::uint16_t>("bytesToUShort", bt, startIndex);
}
float ByteUtil::bytesToFloat(std::span<const std::uint8_t> bt, int startIndex) {
  return FromBytes<float>("bytesToFloat", bt, startIndex);
}
double ByteUtil::bytesToDouble(std::span<const std::uint8_t> bt, int startIndex) {
  return FromBytes<double>("bytesToDouble", bt, startIndex);
}

std::string ByteUtil::bytesToString(std::span<const std::uint8_t> bt, int startIndex) {
  // A count of 0 checks the index alone and lets it equal the array's size, which yields empty
  // text.
  CheckRange("bytesToString", bt.size(), startIndex, 0);
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (std::size_t i = startIndex; i < bt.size(); ++i) {
    if (!text.empty()) text += '-';
    // High half first, then low: the bytes 10 and 255 become "0A-FF".
    text += kDigits[bt[i] >> 4];
    text += kDigits[bt[i] & 0x0F];
  }
  return text;
}

ByteUtil::Bytes ByteUtil::convertToUnicodeByte(const std::string& str) {
  return core::Utf8ToUtf16Le(str);
}
ByteUtil::Bytes ByteUtil::convertToASCIIByte(const std::string& str) {
  return core::Utf8ToAscii(str);
}
ByteUtil::Bytes ByteUtil::convertToUTF8Byte(const std::string& str) {
  // Strings already hold UTF-8, so the bytes are copied unchanged and without validation.
  return {str.begin(), str.end()};
}

std::string ByteUtil::convertToUnicodeString(std::span<const std::uint8_t> bytes) {
  return core::Utf16LeToUtf8(bytes);
}
std::string ByteUtil::convertToUnicodeString(std::span<const std::uint8_t> bytes, int count,
                                             int index) {
  CheckRange("convertToUnicodeString", bytes.size(), index, count);
  return core::Utf16LeToUtf8(bytes.subspan(index, count));
}
std::string ByteUtil::convertToASCIIString(std::span<const std::uint8_t> bytes) {
  return core::AsciiToUtf8(bytes);
}
std::string ByteUtil::convertToUTF8String(std::span<const std::uint8_t> bytes) {
  return core::SanitizeUtf8(bytes);
}

void ByteUtil::bytesSetValue(std::span<std::uint8_t> buf, int startIndex,
                             std::span<const std::uint8_t> source) {
  // The array never grows: source must fit between startIndex and the end. An empty source still
  // has its index checked.
  CheckRange("bytesSetValue", buf.size(), startIndex, static_cast<int>(source.size()));
  // An empty span may hold a null pointer, which memcpy does not accept even for zero bytes.
  if (!source.empty()) std::memcpy(buf.data() + startIndex, source.data(), source.size());
}

}  // namespace net
