// The networking classes as the scripts see them: names letter for letter, CCmdData and
// ByteUtil through real Lua, and the area's errors as Lua errors with their text.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scripting/bind/registry.h"
#include "tests/scripting/lua_fixture.h"
#include "tests/support/binding_surface.h"

namespace {

using scripting::bind::ClassInfo;
using scripting::bind::PropertyKind;
using testing::HasSubstr;

using Surface = testing_support::BindingSurface;

// Pins the script-side names of the networking classes. The spellings are part of the interface
// that scripts call, so a name has to change here and in the binding together, odd spellings
// included.
TEST(NetBindingSurfaceTest, TheScriptVisibleNamesAreBound) {
  // Shared by NetworkManager and NetworkBase below, which must offer the same ten methods.
  const std::vector<const char*> connection = {"IsConnect",
                                               "Connect",
                                               "Close",
                                               "OnSocketConnectSuccess",
                                               "OnSocketDisConnect",
                                               "OnSocketConnectTimout",
                                               "OnSocketException",
                                               "ReceiveMessage",
                                               "SendMessage",
                                               "SendMessageCMD"};
  // Each entry is a class name followed by three lists. For CCmdData these hold the methods, the
  // bDebugLog field and the two style constants; an empty list means nothing of that kind is
  // expected.
  const std::vector<Surface> surfaces = {
      {"CCmdData",
       {"create",        "setMaxUnitSize", "getMaxUnitSize", "setDataSize", "getDataSize",
        "getReadOffset", "getDataBuffer",  "setCmdInfo",     "getMainCmd",  "getSubCmd",
        "recvPacket",    "blockBegin",     "blockEnd",       "pushint",     "pushuint",
        "pushbyte",      "pushlong",       "pushbool",       "pushfloat",   "pushshort",
        "pushushort",    "pushdouble",     "pushstring",     "pushdata",    "readint",
        "readbyte",      "readuint",       "readlong",       "readbool",    "readshort",
        "readfloat",     "readushort",     "readdouble",     "readstring",  "New"},
       {"bDebugLog"},
       {"STYLE_NO_FILL", "STYLE_DEFAULT_FILL"}},
      {"ByteUtil",
       {"intToBytes", "uintToBytes", "bytesToFloat", "bytesToInt", "bytesToDouble", "bytesToUInt",
        "bytesToUShort", "bytesToString", "floatToBytes", "ushortToBytes", "convertToUnicodeByte",
        "convertToASCIIByte", "convertToUTF8Byte", "convertToUTF8String", "convertToUnicodeString",
        "convertToASCIIString", "bytesSetValue", "New"},
       {},
       {}},
      {"NetworkManager", connection, {}, {}},
      {"NetworkBase", connection, {}, {}},
      {"MultiNetworkManager", {"CreateNetwork"}, {}, {}},
      {"HTTPSManager",
       {"CheckValidationResult", "HttpsPost", "HTTPSGet", "HttpsPostAsyn", "Commit"},
       {},
       {}},
  };
  testing_support::ExpectBound(surfaces);
  const auto& registry = scripting::bind::Registry::Global();
  EXPECT_EQ(registry.FindByLuaName("NetDelegate"), nullptr) << "the connection object stays inside";
}

using NetBindingsTest = scripting_test::LuaFixture;

TEST_F(NetBindingsTest, CCmdDataLaysOutAndReadsBackLikeTheServersStructures) {
  // The chunk leaves cmd and bytes as globals so that the Eval calls below can reach them. The
  // buffer counts from 0 and the Lua table from 1, hence the append at #bytes + 1.
  Run(R"(
    cmd = CCmdData.create(CCmdData.STYLE_DEFAULT_FILL)
    cmd:setCmdInfo(11, 3)
    cmd:pushbyte(1)
    cmd:pushint(258)
    cmd:pushshort(5)
    bytes = {}
    local buffer = cmd:getDataBuffer()
    for i = 0, cmd:getDataSize() - 1 do bytes[#bytes + 1] = buffer[i] end
  )");
  EXPECT_EQ(Eval<int>("cmd:getDataSize()"), 12);
  EXPECT_EQ(Eval<int>("cmd:getMaxUnitSize()"), 4);
  // The byte sits at 0 and three fill bytes bring the int to offset 4, where 258 = 0x0102 is
  // stored as 2, 1, 0, 0. The short takes 8 and 9, and two more bytes round the length up to 12, a
  // multiple of the largest unit, 4.
  EXPECT_EQ(Eval<std::vector<int>>("bytes"),
            (std::vector<int>{1, 0, 0, 0, 2, 1, 0, 0, 5, 0, 0, 0}));
  // Packs both command numbers into one result: 11 * 100 + 3 = 1103. Swapped numbers would give
  // 311.
  EXPECT_EQ(Eval<int>("cmd:getMainCmd() * 100 + cmd:getSubCmd()"), 1103);
  EXPECT_EQ(Eval<int>("CCmdData.New():getDataSize()"), 0);
  EXPECT_EQ(Eval<int>("CCmdData.STYLE_NO_FILL"), 0);

  // Values near the limits show that nothing is narrowed on the way through Lua: 4000000000 does
  // not fit a signed 32-bit int, and -9007199254740991 is -(2^53 - 1), still exact in a double.
  // The reads must run in the order of the pushes. The final readstring(0, true) takes whatever is
  // left, which is the three bytes of 'xyz'.
  Run(R"(
    w = CCmdData.New()
    w:pushbool(true) w:pushushort(65535) w:pushuint(4000000000) w:pushlong(-9007199254740991)
    w:pushfloat(1.5) w:pushdouble(-0.25) w:pushstring('hall', 8)
    w:pushdata('xyz', 3, 0)
    r = CCmdData.New()
    r:recvPacket(w:getDataBuffer(), w:getDataSize())
    got = { r:readbool(), r:readushort(), r:readuint(), r:readlong(), r:readfloat(),
            r:readdouble(false), r:readstring(8), r:readstring(0, true) }
  )");
  EXPECT_TRUE(Eval<bool>("got[1]"));
  EXPECT_EQ(Eval<int>("got[2]"), 65535);
  EXPECT_EQ(Eval<double>("got[3]"), 4000000000.0);
  EXPECT_EQ(Eval<double>("got[4]"), -9007199254740991.0);
  EXPECT_EQ(Eval<double>("got[5]"), 1.5);
  EXPECT_EQ(Eval<double>("got[6]"), -0.25);
  // The whole 8-byte field comes back, so the four zero bytes that padded 'hall' are part of the
  // string.
  EXPECT_EQ(Eval<std::string>("got[7]"), std::string("hall") + std::string(4, '\0'));
  EXPECT_EQ(Eval<std::string>("got[8]"), "xyz");
  // Equal offsets show that the reads consumed exactly what the pushes produced, with no byte
  // skipped or left over.
  EXPECT_EQ(Eval<int>("r:getReadOffset()"), Eval<int>("w:getDataSize()"));
}

TEST_F(NetBindingsTest, TheDataBufferIsTheLiveBuffer) {
  Run(R"(
    cmd = CCmdData.New()
    buffer = cmd:getDataBuffer()
    buffer[0] = 42
    cmd:pushbyte(7)
    cmd = nil
    collectgarbage()  -- the buffer keeps its command alive
  )");
  EXPECT_EQ(Eval<int>("buffer.Length"), 8192);
  // The script wrote 42 to index 0, then the push stored 7 at the same place. A copied buffer
  // would still show 42.
  EXPECT_EQ(Eval<int>("buffer[0]"), 7) << "the push wrote where the script looks";
  Run("cmd = CCmdData.New() cmd:getDataBuffer()[5] = 9");
  // Writing index 5 through the buffer moves no offset, so the first read still takes index 0,
  // which is 0.
  EXPECT_EQ(Eval<int>("cmd:readbyte(true)"), 0);
  // Source and destination are the same buffer here, so the push has to cope with overlapping
  // memory. The length becomes 6 and not 7, because the read before it moved only the read offset.
  Run("cmd:pushdata(cmd:getDataBuffer(), 6, 1)");
  EXPECT_EQ(Eval<int>("cmd:getDataSize()"), 6);
}

TEST_F(NetBindingsTest, FailuresBecomeLuaErrorsWithTheirText) {
  // Pairs a Lua chunk with text that its error must contain. The first six cases reach the C++
  // checks, for example 'abcd' in a 2-byte field, or the 8193rd readbyte on a buffer of 8192. The
  // last two pass arguments that match no signature and expect the binding's own message with
  // class and method name.
  struct ErrorCase {
    const char* code;
    const char* text;
  } cases[] = {
      {"CCmdData.New():pushstring('abcd', 2)", "CCmdData pushstring"},
      {"CCmdData.New():setDataSize(9000)", "CCmdData setDataSize: 9000"},
      {"local c = CCmdData.New() c:recvPacket('ab', 3)", "3 bytes asked for, but only 2 given"},
      {"CCmdData.New():pushdata('', 0, 0)", "length 0 needs a unit size"},
      {"local c = CCmdData.New() for i = 1, 8193 do c:readbyte() end", "readbyte would reach"},
      {"ByteUtil.bytesToInt(ByteUtil.ushortToBytes(1), 0)", "ByteUtil.bytesToInt"},
      {"CCmdData.New():pushint('x')", "invalid arguments to method: CCmdData.pushint"},
      {"CCmdData.create()", "invalid arguments to method: CCmdData.create"},
  };
  // Matching a substring leaves room for other text around the message. The chunk is printed on
  // failure because the loop gives no other hint of which case broke.
  for (const auto& c : cases) EXPECT_THAT(ErrorOf(c.code), HasSubstr(c.text)) << c.code;
}

TEST_F(NetBindingsTest, ByteUtilConvertsLittleEndianAndText) {
  // list() turns a zero-based byte array into a Lua table, which Eval can convert to a vector. buf
  // gets the four bytes of -2 at index 2, leaving two zero bytes on either side.
  Run(R"(
    function list(bytes)
      local t = {}
      for i = 0, bytes.Length - 1 do t[#t + 1] = bytes[i] end
      return t
    end
    buf = Engine.ByteArray.New(8)
    ByteUtil.bytesSetValue(buf, 2, ByteUtil.intToBytes(-2))
  )");
  EXPECT_EQ(Eval<std::vector<int>>("list(ByteUtil.intToBytes(258))"),
            (std::vector<int>{2, 1, 0, 0}));
  EXPECT_EQ(Eval<std::vector<int>>("list(buf)"),
            (std::vector<int>{0, 0, 254, 255, 255, 255, 0, 0}));
  EXPECT_EQ(Eval<int>("ByteUtil.bytesToInt(buf, 2)"), -2);
  // The same four bytes as in the line above, FE FF FF FF, read without a sign: 2^32 - 2 =
  // 4294967294.
  EXPECT_EQ(Eval<double>("ByteUtil.bytesToUInt(buf, 2)"), 4294967294.0);
  EXPECT_EQ(Eval<int>("ByteUtil.bytesToUShort(ByteUtil.ushortToBytes(65535), 0)"), 65535);
  EXPECT_EQ(Eval<float>("ByteUtil.bytesToFloat(ByteUtil.floatToBytes(0.5), 0)"), 0.5f);
  // The doubled backslashes leave '\10\255' for Lua, whose escapes are decimal: bytes 10 and 255,
  // or 0A and FF in hex.
  EXPECT_EQ(Eval<std::string>("ByteUtil.bytesToString('\\10\\255', 0)"), "0A-FF");
  EXPECT_EQ(
      Eval<std::string>("ByteUtil.convertToUnicodeString(ByteUtil.convertToUnicodeByte('牌局'))"),
      "牌局");
  // Index and count are in bytes, not characters. 'abc' becomes 61 00 62 00 63 00, so two bytes
  // from index 2 are 62 00, the letter b.
  EXPECT_EQ(Eval<std::string>(
                "ByteUtil.convertToUnicodeString(ByteUtil.convertToUnicodeByte('abc'), 2, 2)"),
            "b");
  // A character outside ASCII turns into a single question mark, although it takes three bytes in
  // the UTF-8 source.
  EXPECT_EQ(Eval<std::string>("ByteUtil.convertToASCIIString(ByteUtil.convertToASCIIByte('a牌'))"),
            "a?");
  EXPECT_EQ(Eval<std::string>("ByteUtil.convertToUTF8String(ByteUtil.convertToUTF8Byte('大厅'))"),
            "大厅");
}

}  // namespace
