#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace net {

// Little-endian conversions between numbers, text and byte arrays for the scripts. An index or
// length outside the array throws std::out_of_range.
class ByteUtil {
 public:
  using Bytes = std::vector<std::uint8_t>;

  static Bytes intToBytes(std::int32_t num);
  static Bytes uintToBytes(std::uint32_t i);
  static Bytes ushortToBytes(std::uint16_t us);
  static Bytes floatToBytes(float f);

  static std::int32_t bytesToInt(std::span<const std::uint8_t> bt, int startIndex);
  static std::uint32_t bytesToUInt(std::span<const std::uint8_t> bt, int startIndex);
  static std::uint16_t bytesToUShort(std::span<const std::uint8_t> bt, int startIndex);
  static float bytesToFloat(std::span<const std::uint8_t> bt, int startIndex);
  static double bytesToDouble(std::span<const std::uint8_t> bt, int startIndex);
  // "0A-FF": the bytes from startIndex to the end as upper-case hexadecimal pairs.
  static std::string bytesToString(std::span<const std::uint8_t> bt, int startIndex);

  static Bytes convertToUnicodeByte(const std::string& str);  // UTF-16LE, no byte-order mark
  static Bytes convertToASCIIByte(const std::string& str);    // "?" outside ASCII
  static Bytes convertToUTF8Byte(const std::string& str);
  static std::string convertToUnicodeString(std::span<const std::uint8_t> bytes);
  // count bytes from index, as UTF-16LE.
  static std::string convertToUnicodeString(std::span<const std::uint8_t> bytes, int count,
                                            int index);
  static std::string convertToASCIIString(std::span<const std::uint8_t> bytes);
  static std::string convertToUTF8String(std::span<const std::uint8_t> bytes);

  // Copies all of source into buf at startIndex.
  static void bytesSetValue(std::span<std::uint8_t> buf, int startIndex,
                            std::span<const std::uint8_t> source);
};

}  // namespace net
