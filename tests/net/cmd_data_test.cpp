/*
 * Pins the byte layout that CCmdData writes and reads, in a packed style and in one that fills
 * fields up to their natural alignment. Pushes move a push offset and reads a separate read offset
 * over one fixed buffer, while a length, a largest unit and the current block decide how much fill
 * is added. Most tests push values and compare the used part of the buffer, or receive counting
 * bytes so that each value read reveals its offset. Others check that failed operations leave the
 * state unchanged, and which debug lines appear.
 */
#include "net/cmd_data.h"

#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/log.h"
#include "net/net_error.h"

namespace net {
namespace {

using Bytes = std::vector<std::uint8_t>;
using ::testing::ElementsAreArray;

// Copies only the bytes that count as data. The buffer itself always has its full size, so
// comparing it whole would bring in the unused rest.
Bytes Body(const CCmdData& data) {
  const auto& buffer = data.getDataBuffer();
  return {buffer.begin(), buffer.begin() + data.getDataSize()};
}

// 0, 1, 2, ... so that every read shows where it was taken.
Bytes Counting(int count) {
  // Values wrap to 0 after 255, so offsets stay unambiguous only for counts up to 256.
  Bytes bytes(count);
  std::iota(bytes.begin(), bytes.end(), 0);
  return bytes;
}

// The little-endian word found at an offset of Counting's bytes: WordAt(4) is 0x07060504. The top
// byte is cast before the shift so that a large value cannot run into the sign bit of an int.
std::uint32_t WordAt(int offset) {
  return offset | (offset + 1) << 8 | (offset + 2) << 16 |
         static_cast<std::uint32_t>(offset + 3) << 24;
}

TEST(CmdDataTest, NewObjectStartsEmpty) {
  CCmdData fresh;
  auto created = CCmdData::create(CCmdData::STYLE_DEFAULT_FILL);
  // Both ways of making an object must start from the same state. A largest unit of 1 means that
  // no fill is due yet.
  for (const CCmdData* data : {&fresh, created.get()}) {
    EXPECT_EQ(data->getDataSize(), 0);
    EXPECT_EQ(data->getMaxUnitSize(), 1);
    EXPECT_EQ(data->getReadOffset(), 0);
    EXPECT_EQ(data->getPushOffset(), 0);
    EXPECT_EQ(data->getCurBlockName(), "");
    EXPECT_FALSE(data->isReadMode());
  }
  EXPECT_EQ(fresh.getStyle(), CCmdData::STYLE_NO_FILL);
  EXPECT_EQ(created->getStyle(), CCmdData::STYLE_DEFAULT_FILL);
}

// The first worked example, step by step: push offsets, length and largest unit.
TEST(CmdDataTest, NaturalAlignmentOfByteIntShort) {
  // The lambdas below all push into this one object, so the steps depend on each other and on
  // their order.
  CCmdData data(CCmdData::STYLE_DEFAULT_FILL);
  struct StepCase {
    std::function<void()> push;
    int pushOffset, length, maxUnit;
  } steps[] = {
      {[&] { data.pushbyte(1); }, 1, 1, 1},
      {[&] { data.pushint(258); }, 8, 8, 4},
      {[&] { data.pushshort(5); }, 10, 12, 4},
  };
  // Push offset and length part ways when a tail is filled. The int starts at 4 and ends at 8; the
  // short ends at 10, but the length is rounded up to 12, a multiple of the largest unit 4.
  for (const auto& step : steps) {
    step.push();
    EXPECT_EQ(data.getPushOffset(), step.pushOffset);
    EXPECT_EQ(data.getDataSize(), step.length);
    EXPECT_EQ(data.getMaxUnitSize(), step.maxUnit);
  }
  EXPECT_THAT(Body(data),
              ElementsAreArray<std::uint8_t>({0x01, 0, 0, 0, 0x02, 0x01, 0, 0, 0x05, 0, 0, 0}));
}

TEST(CmdDataTest, PackedLayoutOfByteIntShort) {
  CCmdData data(CCmdData::STYLE_NO_FILL);
  data.pushbyte(1);
  data.pushint(258);
  data.pushshort(5);
  EXPECT_THAT(Body(data), ElementsAreArray<std::uint8_t>({0x01, 0x02, 0x01, 0, 0, 0x05, 0}));
  // Without fill there is no tail, so the offset and the length are both 1 + 4 + 2 = 7.
  EXPECT_EQ(data.getPushOffset(), data.getDataSize());
}

// The second worked example: a block inside the structure of the first.
TEST(CmdDataTest, BlockIsPackedAfterItsAlignedStart) {
  CCmdData data(CCmdData::STYLE_DEFAULT_FILL);
  data.pushbyte(1);
  data.pushint(258);
  data.pushshort(5);

  // The push offset moves from 10 to 12, the next multiple of 4, and the length is already 12.
  data.blockBegin("item", 4);
  EXPECT_EQ(data.getPushOffset(), 12);
  EXPECT_EQ(data.getDataSize(), 12);
  // Inside the block there is neither fill nor tail: the byte goes to 12 and the int follows at
  // 13, which gives lengths of 13 and 17.
  data.pushbyte(7);
  EXPECT_EQ(data.getDataSize(), 13);
  data.pushint(9);
  EXPECT_EQ(data.getDataSize(), 17);
  // Ending the block adds nothing here, so the offset stays at 17, and the current name is empty
  // again for the outermost level.
  data.blockEnd("root");
  EXPECT_EQ(data.getPushOffset(), 17);
  EXPECT_EQ(data.getCurBlockName(), "");
  // Back outside the block, the tail fill returns: the byte ends at 18 and the length is rounded
  // up to 20.
  data.pushbyte(3);
  EXPECT_EQ(data.getDataSize(), 20);
  EXPECT_THAT(Body(data),
              ElementsAreArray<std::uint8_t>({0x01, 0, 0,    0,    0x02, 0x01, 0, 0,    0x05, 0,
                                              0,    0, 0x07, 0x09, 0,    0,    0, 0x03, 0,    0}));
}

// The third worked example: the reads of a block fill over the sum of the item sizes.
TEST(CmdDataTest, ReadingABlockWithAndWithoutFill) {
  struct ReadCase {
    int style;
    int byteAt, firstIntAt, secondIntAt, endOffset;
  } cases[] = {
      {CCmdData::STYLE_DEFAULT_FILL, 0, 4, 11, 18},
      {CCmdData::STYLE_NO_FILL, 0, 1, 5, 9},
  };
  // With fill, the byte leaves a running length of 1, so 3 bytes are skipped and the int is read
  // at 4. The running length is then 1 + 4 = 5, without the fill, and 5 mod 4 = 1 skips 3 more,
  // from 8 to 11. At the end 9 mod 4 = 1 moves the offset from 15 to 18. Alignment by absolute
  // offset would have put the second int at 8.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.style);
    auto data = CCmdData::create(c.style);
    const Bytes received = Counting(20);
    data->recvPacket(received, 20);
    data->blockBegin("item", 4);
    EXPECT_EQ(data->readbyte(), c.byteAt);
    EXPECT_EQ(data->readint(), static_cast<std::int32_t>(WordAt(c.firstIntAt)));
    EXPECT_EQ(data->readint(), static_cast<std::int32_t>(WordAt(c.secondIntAt)));
    data->blockEnd("root");
    EXPECT_EQ(data->getReadOffset(), c.endOffset);
  }
}

TEST(CmdDataTest, TypedValuesRoundTripLittleEndian) {
  // The same values must survive in both styles, so the reading object has to use the style of the
  // writing one. Packed, the fields take 40 bytes. With fill the int moves from 6 to 8 and the
  // long from 20 to 24, which puts the end of the string at 46.
  for (int style : {CCmdData::STYLE_NO_FILL, CCmdData::STYLE_DEFAULT_FILL}) {
    SCOPED_TRACE(style);
    CCmdData out(style);
    out.pushbyte(255);
    out.pushbool(true);
    out.pushshort(-2);
    out.pushushort(65535);
    out.pushint(-100000);
    out.pushuint(4000000000u);
    out.pushfloat(1.5f);
    out.pushlong(-1234567890123LL);
    out.pushdouble(-0.25);
    out.pushstring("ab", 6);

    CCmdData in(style);
    in.recvPacket(Body(out), static_cast<std::uint16_t>(out.getDataSize()));
    EXPECT_EQ(in.readbyte(), 255);
    EXPECT_TRUE(in.readbool());
    EXPECT_EQ(in.readshort(), -2);
    EXPECT_EQ(in.readushort(), 65535);
    EXPECT_EQ(in.readint(), -100000);
    EXPECT_EQ(in.readuint(), 4000000000u);
    EXPECT_EQ(in.readfloat(), 1.5f);
    EXPECT_EQ(in.readlong(), -1234567890123LL);
    EXPECT_EQ(in.readdouble(), -0.25);
    // The padding belongs to the field, so all six bytes come back and not just "ab".
    EXPECT_EQ(in.readstring(6), std::string("ab\0\0\0\0", 6));
  }
}

TEST(CmdDataTest, SingleBytesAndBools) {
  CCmdData data;
  data.pushbyte(255);
  data.pushbool(true);
  data.pushbool(false);
  EXPECT_THAT(Body(data), ElementsAreArray<std::uint8_t>({0xFF, 0x01, 0x00}));

  const Bytes received = {0x00, 0x01, 0x02, 0xFF};
  data.recvPacket(received, 4);
  // The packet's own first byte, 0x00, is read here and not the 0xFF pushed before, so received
  // data does not queue behind pushed data. Any byte other than zero then reads as true.
  EXPECT_FALSE(data.readbool());
  EXPECT_TRUE(data.readbool());
  EXPECT_TRUE(data.readbool());
  EXPECT_TRUE(data.readbool());
}

TEST(CmdDataTest, StringFieldIsZeroFilledAndNeverAligned) {
  for (int style : {CCmdData::STYLE_NO_FILL, CCmdData::STYLE_DEFAULT_FILL}) {
    CCmdData data(style);
    data.pushbyte(9);
    data.pushstring("ab", 6);
    // Both styles give the same bytes: the text starts at offset 1, right behind the byte, and the
    // rest of its 6-byte field is zero.
    EXPECT_THAT(Body(data), ElementsAreArray<std::uint8_t>({9, 0x61, 0x62, 0, 0, 0, 0}));
  }
}

// The two directions use different encodings, so a pushed string that is not plain ASCII cannot be
// expected to read back unchanged.
TEST(CmdDataTest, StringIsUtf8OutAndGb18030In) {
  CCmdData out;
  out.pushstring("牌", 4);  // U+724C: E7 89 8C in UTF-8
  EXPECT_THAT(Body(out), ElementsAreArray<std::uint8_t>({0xE7, 0x89, 0x8C, 0}));

  CCmdData in;
  const Bytes gb18030 = {0xC5, 0xC6, 0x41};  // the same character, then "A"
  in.recvPacket(gb18030, 3);
  EXPECT_EQ(in.readstring(0), "牌A");
}

TEST(CmdDataTest, ReadStringZeroTakesTheRestWithNuls) {
  CCmdData data;
  Bytes received(20, 0);
  received[4] = 'h';
  received[5] = 'i';
  data.recvPacket(received, 20);
  data.readint();
  // A size of 0 means everything up to the length: 20 - 4 = 16 bytes, "hi" and 14 zero bytes.
  EXPECT_EQ(data.readstring(0), std::string("hi") + std::string(14, '\0'));
  EXPECT_EQ(data.getReadOffset(), 20);
}

TEST(CmdDataTest, PackedStyleNeverSkipsButStillLogsFills) {
  engine::ScopedLogCapture log;
  CCmdData data(CCmdData::STYLE_NO_FILL);
  data.bDebugLog = true;
  const Bytes received = Counting(12);
  data.recvPacket(received, 12);
  data.readbyte();
  EXPECT_EQ(data.readint(), static_cast<std::int32_t>(WordAt(1)));
  EXPECT_EQ(data.getReadOffset(), 5);
  // The log reports the 3 bytes that alignment would have skipped, although the offset moved only
  // from 1 to 5.
  EXPECT_TRUE(log->Contains(engine::LogLevel::Info, "CCmdData read filled with size:3"));
}

TEST(CmdDataTest, IgnoringAlignmentReadsInPlaceAndKeepsTheBookkeeping) {
  CCmdData data(CCmdData::STYLE_DEFAULT_FILL);
  const Bytes received = Counting(16);
  data.recvPacket(received, 16);
  data.blockBegin("item", 1);
  data.readbyte(true);
  // The int is taken at offset 1, right behind the byte. Ignoring alignment also leaves the
  // largest unit at 1, where an aligned int would have raised it to 4.
  EXPECT_EQ(data.readint(true), static_cast<std::int32_t>(WordAt(1)));
  EXPECT_EQ(data.getMaxUnitSize(), 1);
  // The block's running length is still 0: an aligned read of one byte does not fill.
  data.readbyte();
  EXPECT_EQ(data.getReadOffset(), 6);
}

TEST(CmdDataTest, RootBlockBeginAlignsWithoutChangingTheCurrentBlock) {
  CCmdData data(CCmdData::STYLE_DEFAULT_FILL);
  data.pushint(1);
  data.pushint(2);
  data.pushint(3);
  // Three ints end at 12. The unit of 8 moves the push offset to 16, while the length stays at 12
  // until something is written there.
  data.blockBegin("root", 8);
  EXPECT_EQ(data.getPushOffset(), 16);
  EXPECT_EQ(data.getDataSize(), 12);
  EXPECT_EQ(data.getCurBlockName(), "");
}

TEST(CmdDataTest, KnownBlockKeepsItsUnitSizeButRestartsItsLength) {
  CCmdData data(CCmdData::STYLE_DEFAULT_FILL);
  const Bytes received = Counting(32);
  data.recvPacket(received, 32);
  data.blockBegin("item", 2);
  data.readint();  // the block's unit becomes 4, its running length 4
  data.blockEnd("root");
  EXPECT_EQ(data.getReadOffset(), 4);

  data.blockBegin("item", 1);  // known: unit stays 4, running length back to 0
  data.readbyte();             // running length 1
  data.blockEnd("root");       // 1 mod 4 = 1: fill 3
  EXPECT_EQ(data.getReadOffset(), 8);
}

TEST(CmdDataTest, BlockEndOnTheWriteSideTakesTheTailFill) {
  CCmdData data(CCmdData::STYLE_DEFAULT_FILL);
  // The int and the byte end at 5 and the length is filled up to 8. The push offset stays at 5
  // until blockEnd moves it to the length, so the next byte lands at 8 and not at 5.
  data.pushint(1);
  data.pushbyte(2);
  EXPECT_EQ(data.getPushOffset(), 5);
  EXPECT_EQ(data.getDataSize(), 8);
  data.blockEnd("root");
  EXPECT_EQ(data.getPushOffset(), 8);
  data.pushbyte(3);
  EXPECT_THAT(Body(data), ElementsAreArray<std::uint8_t>({1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}));
}

TEST(CmdDataTest, RecvPacketAddsToTheLength) {
  CCmdData data;
  // The size set beforehand counts towards the total, 10 + 6 = 16, yet the first read still
  // returns the packet's first byte.
  data.setDataSize(10);
  const Bytes received = {1, 2, 3, 4, 5, 6};
  data.recvPacket(received, 6);
  EXPECT_EQ(data.getDataSize(), 16);
  EXPECT_TRUE(data.isReadMode());
  EXPECT_EQ(data.readbyte(), 1);
}

TEST(CmdDataTest, ReadsBeyondTheLengthReturnWhatIsInTheBuffer) {
  CCmdData data;
  const Bytes received = {7};
  data.recvPacket(received, 1);
  EXPECT_EQ(data.readbyte(), 7);
  // Only one byte was received, but the limit for a read is the buffer and not the length. The int
  // takes the four untouched bytes behind it, which are zero.
  EXPECT_EQ(data.readint(), 0);
}

TEST(CmdDataTest, TheBufferIsLiveAndWholeWhenTheSizeIsSet) {
  CCmdData data;
  // Written straight into the buffer, past any push. Setting the size afterwards only declares the
  // bytes as data and must not clear them.
  data.getDataBuffer()[3] = 0x2A;
  data.setDataSize(4);
  EXPECT_THAT(Body(data), ElementsAreArray<std::uint8_t>({0, 0, 0, 0x2A}));
  EXPECT_EQ(data.getDataBuffer().size(), 8192u);
}

// Each operation that cannot be carried out throws and leaves the object as it was.
TEST(CmdDataTest, OperationsThatDoNotFitThrowAndChangeNothing) {
  // Exactly as large as the buffer, so cases can fill it almost to the end and leave the operation
  // under test no room.
  const Bytes big(8192, 1);
  struct ErrorCase {
    const char* what;
    std::function<void(CCmdData&)> prepare;
    std::function<void(CCmdData&)> act;
  } cases[] = {
      {"push past the end", [&](CCmdData& d) { d.pushdata(big, 8190, 1); },
       [](CCmdData& d) { d.pushint(1); }},
      {"fill past the end", [&](CCmdData& d) { d.pushdata(big, 8189, 1); },
       [](CCmdData& d) { d.pushint(1); }},
      {"tail fill past the end", [&](CCmdData& d) { d.pushdata(big, 8188, 4); },
       [&](CCmdData& d) { d.pushdata(big, 3, 3); }},
      {"string longer than its field", [](CCmdData&) {},
       [](CCmdData& d) { d.pushstring("abcdef", 5); }},
      {"length 0 with unit 0", [](CCmdData&) {}, [&](CCmdData& d) { d.pushdata(big, 0, 0); }},
      {"more bytes than given", [](CCmdData&) {}, [&](CCmdData& d) { d.pushdata(Bytes(2), 3, 1); }},
      {"negative length", [](CCmdData&) {}, [&](CCmdData& d) { d.pushdata(big, -1, 1); }},
      {"unit larger than the buffer", [](CCmdData&) {},
       [&](CCmdData& d) { d.pushdata(big, 1, 8193); }},
      {"max unit 0", [](CCmdData&) {}, [](CCmdData& d) { d.setMaxUnitSize(0); }},
      {"max unit negative", [](CCmdData&) {}, [](CCmdData& d) { d.setMaxUnitSize(-4); }},
      {"data size past the end", [](CCmdData&) {}, [](CCmdData& d) { d.setDataSize(8193); }},
      {"recvPacket past the end", [&](CCmdData& d) { d.setDataSize(8000); },
       [&](CCmdData& d) { d.recvPacket(big, 500); }},
      {"recvPacket of more than given", [](CCmdData&) {},
       [](CCmdData& d) { d.recvPacket(Bytes(3), 4); }},
      {"read past the end",
       [&](CCmdData& d) {
         // The string read moves the read offset to 8189 in one call. An int from there would need
         // 8189 + 4 = 8193 bytes even without fill.
         d.recvPacket(big, 8190);
         d.readstring(8189);
       },
       [](CCmdData& d) { d.readint(); }},
      {"readstring past the end", [](CCmdData&) {}, [](CCmdData& d) { d.readstring(8193); }},
      {"readstring of nothing left",
       [&](CCmdData& d) {
         // Reading an int from a 2-byte packet leaves the read offset at 4, beyond the length, so
         // a read of the rest has nothing to take.
         d.recvPacket(big, 2);
         d.readint();
       },
       [](CCmdData& d) { d.readstring(0); }},
      {"blockEnd to an unknown parent", [](CCmdData&) {}, [](CCmdData& d) { d.blockEnd("never"); }},
      {"block start past the end", [&](CCmdData& d) { d.pushdata(big, 8191, 1); },
       [](CCmdData& d) { d.blockBegin("late", 3); }},
  };
  // Each case starts from a fresh object, brings it to the brink with prepare, and only then runs
  // the call that must throw.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CCmdData data(CCmdData::STYLE_DEFAULT_FILL);
    c.prepare(data);
    // Taken after prepare, so that only the effects of the failing call can show up. The buffer
    // comparison below means something only while a copy has a buffer of its own.
    const CCmdData before = data;
    EXPECT_THROW(c.act(data), CmdDataError);
    EXPECT_EQ(data.getDataSize(), before.getDataSize());
    EXPECT_EQ(data.getPushOffset(), before.getPushOffset());
    EXPECT_EQ(data.getReadOffset(), before.getReadOffset());
    EXPECT_EQ(data.getMaxUnitSize(), before.getMaxUnitSize());
    EXPECT_EQ(data.getCurBlockName(), before.getCurBlockName());
    // Compares the whole buffer and not just the used part, to catch bytes written before the
    // throw.
    EXPECT_EQ(data.getDataBuffer(), before.getDataBuffer());
  }
}

TEST(CmdDataTest, BlockBeginWithoutAUnitProceedsWithOne) {
  engine::ScopedLogCapture log;
  CCmdData data(CCmdData::STYLE_DEFAULT_FILL);
  data.bDebugLog = true;
  data.pushbyte(1);
  // A unit of 0 cannot serve as a divisor, so the block goes on with 1: nothing is filled, the
  // block still becomes current, and a warning is logged.
  data.blockBegin("item", 0);
  EXPECT_EQ(data.getPushOffset(), 1);
  EXPECT_EQ(data.getCurBlockName(), "item");
  EXPECT_TRUE(
      log->Contains(engine::LogLevel::Warning, "erro:CCmdData blockBegin item :unitMaxSize=0"));
}

// The texts of the debug lines, each with its level.
TEST(CmdDataTest, DebugLinesNameWhatEachOperationDid) {
  engine::ScopedLogCapture log;
  CCmdData data(CCmdData::STYLE_DEFAULT_FILL);
  data.bDebugLog = true;
  // Counting bytes make the logged values computable: the int at 4 is 0x07060504 = 117835012, and
  // the short at 18 is 18 + 19 * 256 = 4882.
  const Bytes received = Counting(40);
  data.recvPacket(received, 40);
  data.readbyte();
  data.readint();
  data.readlong();
  data.readbool();
  data.readshort();
  data.readushort();
  data.readuint();
  // Ends at offset 30, so the blockBegin with unit 4 that follows has to fill 2 bytes to reach 32.
  data.readstring(2);
  data.blockBegin("item", 4);
  data.readbyte();
  data.readshort();
  data.blockEnd("root");

  // Lines must come in this order, with a fill logged before the read that caused it. The same
  // fill text has level Info outside a block and Warning inside one.
  struct Line {
    engine::LogLevel level;
    std::string text;
  } expected[] = {
      {engine::LogLevel::Info, "CCmdData readbyte offset:0 val:0"},
      {engine::LogLevel::Info, "CCmdData read filled with size:3"},
      {engine::LogLevel::Info, "CCmdData readint offset:4 val:117835012"},
      {engine::LogLevel::Info,
       "CCmdData readlong offset:8 val:1084818905618843912 org:8,9,10,11,12,13,14,15,"},
      {engine::LogLevel::Info, "CCmdData readbool offset:16 val:true"},
      {engine::LogLevel::Info, "CCmdData read filled with size:1"},
      {engine::LogLevel::Info, "CCmdData readshort offset:18 val:4882"},
      {engine::LogLevel::Info, "CCmdData readushort offset:20 val:5396"},
      {engine::LogLevel::Info, "CCmdData read filled with size:2"},
      {engine::LogLevel::Info, "CCmdData readuint offset:24 val:454695192"},
      {engine::LogLevel::Info, "CCmdData readstring offset:28 val:\x1C\x1D"},
      {engine::LogLevel::Warning, "databuffer_data =\x1C\x1D"},
      {engine::LogLevel::Warning, "CCmdData blockBegin item"},
      {engine::LogLevel::Warning, "CCmdData blockBegin read fill size:2"},
      {engine::LogLevel::Info, "CCmdData readbyte offset:32 val:32"},
      {engine::LogLevel::Warning, "CCmdData read filled with size:1"},
      {engine::LogLevel::Info, "CCmdData readshort offset:34 val:8994"},
      {engine::LogLevel::Warning, "CCmdData blockEnd read fill size:3"},
  };
  const auto lines = log->Lines();
  // Stops the test on a mismatch, since the loop would otherwise index past the end of expected.
  ASSERT_EQ(lines.size(), std::size(expected));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].level, expected[i].level) << i;
    EXPECT_EQ(lines[i].text, expected[i].text) << i;
  }
}

TEST(CmdDataTest, PushInsideABlockWithReadLengthLogsItsFill) {
  engine::ScopedLogCapture log;
  CCmdData data(CCmdData::STYLE_DEFAULT_FILL);
  data.bDebugLog = true;
  const Bytes received = Counting(8);
  data.recvPacket(received, 8);
  data.blockBegin("item", 4);
  data.readbyte();  // the block's running length is 1
  // The read and the push share the block's running length, so the push sees the 1 left by the
  // read. The length drops from the 8 received to 4.
  data.pushbyte(5);
  EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "CCmdData filled with size:1"));
  EXPECT_EQ(data.getDataSize(), 4);  // 1 written, plus 4 - 1
}

TEST(CmdDataTest, NoDebugLinesUnlessAsked) {
  // bDebugLog is left at its default here. The calls include a read that fills inside a block,
  // which does log when the flag is set.
  engine::ScopedLogCapture log;
  CCmdData data(CCmdData::STYLE_DEFAULT_FILL);
  const Bytes received = Counting(8);
  data.recvPacket(received, 8);
  data.blockBegin("item", 4);
  data.readbyte();
  data.readint();
  data.blockEnd("root");
  EXPECT_TRUE(log->Lines().empty());
}

}  // namespace
}  // namespace net
