/*
 * Checks the conversions between byte arrays and numbers, hex text and several text encodings,
 * calling ByteUtil directly and the GB18030 functions in core beside it. Numbers are little-endian
 * and may start at any index, while an access that leaves the array throws std::out_of_range. Text
 * is more lenient: bytes that cannot be decoded become replacement characters and the rest of the
 * input is still converted.
 */
#include "net/byte_util.h"

#include <stdexcept>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/text_encoding.h"

namespace net {
namespace {

using Bytes = std::vector<std::uint8_t>;
using ::testing::ElementsAre;

TEST(ByteUtilTest, NumbersAreLittleEndian) {
  EXPECT_THAT(ByteUtil::intToBytes(-2), ElementsAre(0xFE, 0xFF, 0xFF, 0xFF));
  EXPECT_THAT(ByteUtil::uintToBytes(0x01020304), ElementsAre(4, 3, 2, 1));
  EXPECT_THAT(ByteUtil::ushortToBytes(0xABCD), ElementsAre(0xCD, 0xAB));
  EXPECT_THAT(ByteUtil::floatToBytes(1.0f), ElementsAre(0, 0, 0x80, 0x3F));

  // Holds overlapping test values: an int of -2 in bytes 1 to 4 and the double 1.0 in bytes 5 to
  // 12. Both start at odd indexes, so the conversions may not rely on alignment. The ushort at 0
  // combines 09 and FE into 0xFE09.
  const Bytes bytes = {9, 0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
  EXPECT_EQ(ByteUtil::bytesToInt(bytes, 1), -2);
  EXPECT_EQ(ByteUtil::bytesToUInt(bytes, 1), 0xFFFFFFFEu);
  EXPECT_EQ(ByteUtil::bytesToUShort(bytes, 0), 0xFE09);
  EXPECT_EQ(ByteUtil::bytesToDouble(bytes, 5), 1.0);
  EXPECT_EQ(ByteUtil::bytesToFloat(ByteUtil::floatToBytes(-3.5f), 0), -3.5f);
}

TEST(ByteUtilTest, IndexesOutsideTheArrayThrow) {
  const Bytes bytes(4);
  // Index 1 is inside the array, but an int would need bytes 1 to 4 and the last one is 3. The
  // whole value must fit, not just its start.
  EXPECT_THROW(ByteUtil::bytesToInt(bytes, 1), std::out_of_range);
  EXPECT_THROW(ByteUtil::bytesToUShort(bytes, -1), std::out_of_range);
  EXPECT_THROW(ByteUtil::bytesToDouble(bytes, 0), std::out_of_range);
  EXPECT_THROW(ByteUtil::bytesToString(bytes, 5), std::out_of_range);
  EXPECT_THROW(ByteUtil::convertToUnicodeString(bytes, 4, 2), std::out_of_range);
  Bytes target(3);
  // Two bytes from index 2 would end at 4 in an array of 3.
  EXPECT_THROW(ByteUtil::bytesSetValue(target, 2, Bytes{1, 2}), std::out_of_range);
}

TEST(ByteUtilTest, BytesToStringIsHexPairsJoinedByDashes) {
  EXPECT_EQ(ByteUtil::bytesToString(Bytes{0x0A, 0xFF}, 0), "0A-FF");
  EXPECT_EQ(ByteUtil::bytesToString(Bytes{0x0A, 0xFF, 0x10}, 1), "FF-10");
  // A start equal to the size is allowed and gives empty text; only a start beyond it throws, as 5
  // of 4 does in the test above.
  EXPECT_EQ(ByteUtil::bytesToString(Bytes{0x0A}, 1), "");
}

TEST(ByteUtilTest, TextEncodings) {
  EXPECT_THAT(ByteUtil::convertToUnicodeByte("A牌"), ElementsAre(0x41, 0, 0x4C, 0x72));
  // U+1F600 lies beyond 16 bits, so it is split into the surrogates D83D and DE00, each stored low
  // byte first.
  EXPECT_THAT(ByteUtil::convertToUnicodeByte("😀"), ElementsAre(0x3D, 0xD8, 0x00, 0xDE));
  EXPECT_THAT(ByteUtil::convertToASCIIByte("a牌b"), ElementsAre('a', '?', 'b'));
  EXPECT_THAT(ByteUtil::convertToUTF8Byte("牌"), ElementsAre(0xE7, 0x89, 0x8C));

  EXPECT_EQ(ByteUtil::convertToUnicodeString(Bytes{0x41, 0, 0x4C, 0x72}), "A牌");
  EXPECT_EQ(ByteUtil::convertToUnicodeString(Bytes{0x3D, 0xD8, 0x00, 0xDE}), "😀");
  // The start and the count are in bytes: two bytes from index 2 are 41 00.
  EXPECT_EQ(ByteUtil::convertToUnicodeString(Bytes{0, 0, 0x41, 0, 0x42, 0}, 2, 2), "A");
  EXPECT_EQ(ByteUtil::convertToASCIIString(Bytes{'h', 0xC8, 'i'}), "h?i");
  EXPECT_EQ(ByteUtil::convertToUTF8String(Bytes{0xE7, 0x89, 0x8C}), "牌");
}

TEST(ByteUtilTest, UndecodableBytesBecomeReplacementCharacters) {
  const std::string replacement = "\xEF\xBF\xBD";
  EXPECT_EQ(ByteUtil::convertToUTF8String(Bytes{'a', 0xFF, 'b'}), "a" + replacement + "b");
  // A sequence that is cut short gives one replacement character for each of its two bytes, not
  // one for the whole sequence.
  EXPECT_EQ(ByteUtil::convertToUTF8String(Bytes{0xE7, 0x89}), replacement + replacement);
  // D800 needs a low surrogate after it. The 0041 that follows is not swallowed with it but
  // decoded as A.
  EXPECT_EQ(ByteUtil::convertToUnicodeString(Bytes{0x00, 0xD8, 0x41, 0x00}),
            replacement + "A");  // an unpaired high surrogate
  // The odd byte at the end is half a code unit and is replaced, not dropped.
  EXPECT_EQ(ByteUtil::convertToUnicodeString(Bytes{0x41, 0x00, 0x42}), "A" + replacement);
}

TEST(ByteUtilTest, SetValueCopiesIntoPlace) {
  Bytes target(5, 0);
  ByteUtil::bytesSetValue(target, 2, Bytes{7, 8, 9});
  EXPECT_THAT(target, ElementsAre(0, 0, 7, 8, 9));
  // Copying nothing to the index just past the end must not throw.
  ByteUtil::bytesSetValue(target, 5, Bytes{});
}

TEST(TextEncodingTest, Gb18030BothWays) {
  EXPECT_EQ(core::DecodeGB18030(Bytes{}), "");
  EXPECT_EQ(core::DecodeGB18030(Bytes{0xC5, 0xC6}), "牌");
  // Zero bytes are kept as characters. The explicit length 3 is needed because a plain literal
  // would end at the first zero.
  EXPECT_EQ(core::DecodeGB18030(Bytes{0x41, 0x00, 0x00}), std::string("A\0\0", 3));
  // Four-byte GB18030 reaches beyond the basic plane.
  EXPECT_EQ(core::DecodeGB18030(core::EncodeGB18030("😀")), "😀");
  EXPECT_THAT(core::EncodeGB18030("牌"), ElementsAre(0xC5, 0xC6));
}

TEST(TextEncodingTest, BrokenGb18030IsReplacedNotFatal) {
  const std::string replacement = "\xEF\xBF\xBD";
  EXPECT_EQ(core::DecodeGB18030(Bytes{0x41, 0xC5}), "A" + replacement);         // cut short
  // Only 0x81 is replaced; decoding resumes at 0x20, so the space and the A survive.
  EXPECT_EQ(core::DecodeGB18030(Bytes{0x81, 0x20, 0x41}), replacement + " A");  // bad second byte
}

}  // namespace
}  // namespace net
