/*
 * Checks the packet cipher and the byte helpers beneath it. A plain packet is a header and body in
 * a full-size buffer; EncryptBuffer and DencryptBuffer rework it in place and return its length.
 * Both also move on the key and round in the NetConfig they are given, so a receiver has to be
 * copied from the sender's state before the next packet is ciphered, and packets must be read in
 * sending order. A sender's first packet is 4 bytes longer, as it carries the starting key. The
 * remaining tests cover the key step, filling, struct layout and GUIDs.
 */
#include "net/packet_util.h"

#include <random>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "net/global_def.h"
#include "net/net_error.h"

namespace net {
namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr int kHead = 8;

const ProtocolProfile& Profile() {
  return ProtocolProfile::Default();
}

// A packet buffer as a sender fills it: header with codes and zero CMD_Info, then the body.
Bytes PlainPacket(std::uint16_t main, std::uint16_t sub, const Bytes& body) {
  // Zeros up to the full buffer size leave room for the key and for padding that the cipher writes
  // behind the body.
  Bytes packet(GlobalDef::SOCKET_BUFFER, 0);
  auto head = PacketUtil::Create<CMD_Head>();
  head.CommandInfo = {main, sub};
  const auto headBytes = PacketUtil::StructToBytes(head);
  std::copy(headBytes.begin(), headBytes.end(), packet.begin());
  std::copy(body.begin(), body.end(), packet.begin() + kHead);
  return packet;
}

Bytes RandomBody(std::mt19937& random, int size) {
  Bytes body(size);
  for (auto& b : body) b = static_cast<std::uint8_t>(random());
  return body;
}

// A sender past its first packet, with a fixed key so that runs repeat.
NetConfig SenderPastFirstPacket() {
  NetConfig config;
  config.Establish(0x12345678);
  config._sendRound = 77;
  // Marks the first packet as sent, so the packets that follow carry no key and keep their length.
  config._sendPacketCount = 1;
  return config;
}

// What the other end's receive side looks like before the sender's next packet.
NetConfig MatchingReceiver(const NetConfig& sender) {
  NetConfig receiver;
  // Call this before the sender ciphers again. Afterwards its key and round belong to the packet
  // after that one.
  receiver._recvXorKey = sender._sendXorKey;
  receiver._recvRound = sender._sendRound;
  return receiver;
}

void ExpectSameCommandAndBody(const Bytes& deciphered, const Bytes& plain, int n) {
  // The comparison starts at byte 4 because EncryptBuffer fills in version, check code and size,
  // which are still zero in the plain packet.
  ASSERT_TRUE(std::equal(plain.begin() + 4, plain.begin() + n, deciphered.begin() + 4))
      << "packet of " << n << " bytes";
}

// Every packet size, one continuous stream: each deciphers to itself and the streams stay in step.
TEST(PacketCipherTest, RoundTripForEverySize) {
  std::mt19937 random(7);
  NetConfig sender = SenderPastFirstPacket();
  NetConfig receiver = MatchingReceiver(sender);
  for (int n = kHead; n <= GlobalDef::SOCKET_BUFFER; ++n) {
    const Bytes plain =
        PlainPacket(static_cast<std::uint16_t>(n), 9, RandomBody(random, n - kHead));
    Bytes packet = plain;
    const std::uint8_t roundBefore = sender._sendRound;
    ASSERT_EQ(PacketUtil::EncryptBuffer(packet, n, sender, Profile()), n);
    // The round grows by 3 for each byte after the first four and wraps at 256. A packet of 8
    // bytes adds 12, so 77 becomes 89; one of 100 adds 288, which counts as 32.
    EXPECT_EQ(sender._sendRound, static_cast<std::uint8_t>(roundBefore + 3 * (n - 4)));
    const auto info = PacketUtil::BytesToStruct<CMD_Info>(packet, 0, 4);
    ASSERT_EQ(info.cbVersion, GlobalDef::SOCKET_VER);
    ASSERT_EQ(info.wPacketSize, n);

    Bytes received(packet.begin(), packet.begin() + n);
    received.resize(GlobalDef::SOCKET_BUFFER, 0xEE);  // whatever follows does not matter
    ASSERT_EQ(PacketUtil::DencryptBuffer(received, n, receiver, Profile()), n) << n;
    ExpectSameCommandAndBody(received, plain, n);
    // Equal key and round on both ends are what lets the next, longer packet be deciphered.
    ASSERT_EQ(receiver._recvXorKey, sender._sendXorKey);
    ASSERT_EQ(receiver._recvRound, sender._sendRound);
  }
}

// The bytes a fixed stream puts on the wire, as the game servers read them: the digests were
// taken from the byte-at-a-time implementation this one replaced. A key-step shift below 16 takes
// the masked path of the key step, 16 and above the unmasked one.
TEST(PacketCipherTest, WireBytesOfAFixedStreamStayTheSame) {
  struct ShiftCase {
    std::uint32_t shift;
    std::uint64_t digest;  // FNV-1a of every wire byte of the five packets
    std::uint32_t keyAfter;
  } cases[] = {{16, 0xd0567c1a981303c1, 0xf7b205dd}, {13, 0xb8884a8318bbca90, 0xb5952a77}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shift);
    // A copy, so that changing the shift does not touch the profile the other tests share.
    ProtocolProfile profile = Profile();
    profile.keyStepShift = c.shift;
    NetConfig sender = SenderPastFirstPacket();
    NetConfig receiver = MatchingReceiver(sender);
    // The digest runs on across all five packets, so it also fixes their order and the state
    // carried from one to the next.
    std::uint64_t digest = 1469598103934665603ull;
    // The sizes include a bare header, lengths that are no multiple of four, and the largest
    // packet.
    for (int n : {8, 13, 64, 1001, 8192}) {
      Bytes body(n - kHead);
      for (int i = 0; i < n - kHead; ++i) body[i] = static_cast<std::uint8_t>((i + kHead) * 7 + 3);
      const Bytes plain = PlainPacket(static_cast<std::uint16_t>(n), 9, body);
      Bytes packet = plain;
      const int wire =
          PacketUtil::EncryptBuffer(packet, static_cast<std::uint16_t>(n), sender, profile);
      // The wire bytes must be hashed before the next call, which deciphers the same buffer in
      // place.
      for (int i = 0; i < wire; ++i) digest = (digest ^ packet[i]) * 1099511628211ull;
      ASSERT_EQ(
          PacketUtil::DencryptBuffer(packet, static_cast<std::uint16_t>(n), receiver, profile), n);
      ExpectSameCommandAndBody(packet, plain, n);
    }
    EXPECT_EQ(digest, c.digest);
    EXPECT_EQ(sender._sendXorKey, c.keyAfter);
    EXPECT_EQ(receiver._recvXorKey, c.keyAfter);
  }
}

TEST(PacketCipherTest, FirstPacketCarriesTheStartingKey) {
  std::mt19937 random(3);
  // The last size is the largest body that still leaves room for the key: 8 + 4 + body fills the
  // buffer exactly.
  for (int bodySize : {0, 1, 5, 100, GlobalDef::SOCKET_PACKET - 4}) {
    SCOPED_TRACE(bodySize);
    NetConfig sender;
    sender.Establish(Profile().initialKey);
    const int n = kHead + bodySize;
    const Bytes plain = PlainPacket(1, 2, RandomBody(random, bodySize));
    Bytes packet = plain;
    ASSERT_EQ(PacketUtil::EncryptBuffer(packet, n, sender, Profile()), n + 4);
    EXPECT_EQ(PacketUtil::BytesToStruct<CMD_Info>(packet, 0, 4).wPacketSize, n + 4);
    EXPECT_EQ(sender._sendPacketCount, 1);

    std::uint32_t key;
    // The key sits right behind the header, and it is not the profile's initial key, so a receiver
    // has to read it from the packet.
    std::memcpy(&key, packet.data() + kHead, 4);
    EXPECT_NE(key, Profile().initialKey);
    // Takes the key out as a receiver must, joining the header to what follows the key. The header
    // still says n + 4, so DencryptBuffer has to go by the length passed in.
    Bytes received(packet.begin(), packet.begin() + kHead);
    received.insert(received.end(), packet.begin() + kHead + 4, packet.begin() + n + 4);
    received.resize(GlobalDef::SOCKET_BUFFER);
    NetConfig receiver;
    receiver._recvXorKey = key;
    ASSERT_EQ(PacketUtil::DencryptBuffer(received, n, receiver, Profile()), n);
    ExpectSameCommandAndBody(received, plain, n);
    // The sender's own receive stream now starts from the same key.
    EXPECT_EQ(sender._recvXorKey, key);
  }
}

TEST(PacketCipherTest, LayoutOfFirstAndLaterPackets) {
  struct LayoutCase {
    int bodySize;
    bool first;
    // Header, body and, in a first packet, 4 key bytes: 8 + 5 + 4 = 17, and 8 + 5 = 13 later on.
    int wireSize;
  } cases[] = {{5, true, 17}, {5, false, 13}, {0, true, 12}, {0, false, 8}};
  for (const auto& c : cases) {
    // A default NetConfig has sent nothing, so its next packet is a first one.
    NetConfig sender = c.first ? NetConfig{} : SenderPastFirstPacket();
    Bytes packet = PlainPacket(1, 2, Bytes(c.bodySize, 0x55));
    EXPECT_EQ(PacketUtil::EncryptBuffer(packet, kHead + c.bodySize, sender, Profile()), c.wireSize);
    EXPECT_EQ(PacketUtil::BytesToStruct<CMD_Info>(packet, 0, 4).wPacketSize, c.wireSize);
  }
}

TEST(PacketCipherTest, CheckCodeIsTheComplementOfTheByteSum) {
  NetConfig sender = SenderPastFirstPacket();
  Bytes packet = PlainPacket(1, 2, {});
  PacketUtil::EncryptBuffer(packet, kHead, sender, Profile());
  // The code is what brings the sum back to 0 in a byte: 256 - 3 = 253, which is 0xFD.
  EXPECT_EQ(packet[1], 0xFD);  // 01 00 02 00 sum to 3
}

TEST(PacketCipherTest, StreamsMustBeFollowedInOrder) {
  NetConfig sender = SenderPastFirstPacket();
  NetConfig receiver = MatchingReceiver(sender);
  // DencryptBuffer moves the receiver's state on, so the out-of-order attempt works on this copy
  // and leaves the real receiver at the first packet.
  const NetConfig before = receiver;
  Bytes first = PlainPacket(1, 1, Bytes(20, 1));
  Bytes second = PlainPacket(1, 2, Bytes(20, 2));
  PacketUtil::EncryptBuffer(first, kHead + 20, sender, Profile());
  PacketUtil::EncryptBuffer(second, kHead + 20, sender, Profile());

  Bytes skipped = second;
  NetConfig stale = before;
  // A packet that does not decipher gives 0, not an exception. Exceptions are for lengths that
  // cannot be handled.
  EXPECT_EQ(PacketUtil::DencryptBuffer(skipped, kHead + 20, stale, Profile()), 0);

  EXPECT_EQ(PacketUtil::DencryptBuffer(first, kHead + 20, receiver, Profile()), kHead + 20);
  EXPECT_EQ(PacketUtil::DencryptBuffer(second, kHead + 20, receiver, Profile()), kHead + 20);
  EXPECT_EQ(second[kHead], 2);
}

TEST(PacketCipherTest, EndsWithDifferentProfilesDoNotUnderstandEachOther) {
  ProtocolProfile other = Profile();
  // One changed bit in the packet key is enough for the check to fail.
  other.g_dwPacketKey ^= 0x01000000;
  NetConfig sender = SenderPastFirstPacket();
  NetConfig receiver = MatchingReceiver(sender);
  Bytes packet = PlainPacket(7, 7, Bytes(64, 9));
  PacketUtil::EncryptBuffer(packet, kHead + 64, sender, Profile());
  EXPECT_EQ(PacketUtil::DencryptBuffer(packet, kHead + 64, receiver, other), 0);
}

TEST(PacketCipherTest, PacketsThatCannotBeCipheredThrow) {
  struct SizeCase {
    int bodySize;
    bool first;
    // A body of SOCKET_PACKET fills the packet exactly. A first packet needs 4 of those bytes for
    // its key, so its limit is 4 lower.
    bool fits;
  } cases[] = {
      {GlobalDef::SOCKET_PACKET, false, true},
      {GlobalDef::SOCKET_PACKET + 1, false, false},
      {GlobalDef::SOCKET_PACKET - 4, true, true},
      {GlobalDef::SOCKET_PACKET - 3, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bodySize);
    NetConfig sender = c.first ? NetConfig{} : SenderPastFirstPacket();
    // The buffer is larger than a packet may be, so a throw here comes from the packet limit and
    // not from lack of room.
    Bytes packet(GlobalDef::SOCKET_BUFFER + 8, 0);
    const auto n = static_cast<std::uint16_t>(kHead + c.bodySize);
    if (c.fits) {
      EXPECT_NO_THROW(PacketUtil::EncryptBuffer(packet, n, sender, Profile()));
    } else {
      EXPECT_THROW(PacketUtil::EncryptBuffer(packet, n, sender, Profile()), PacketError);
      // A failed call must not count as sent. Otherwise the next packet would go out without the
      // starting key.
      EXPECT_EQ(sender._sendPacketCount, c.first ? 0 : 1);
    }
  }
  NetConfig sender = SenderPastFirstPacket();
  // Length 7 is less than a header. Length 15 fits the buffer, but padding it to a multiple of
  // four needs a 16th byte.
  Bytes small(15);
  EXPECT_THROW(PacketUtil::EncryptBuffer(small, 7, sender, Profile()), PacketError);
  EXPECT_THROW(PacketUtil::EncryptBuffer(small, 15, sender, Profile()), PacketError);  // pad
  EXPECT_THROW(PacketUtil::DencryptBuffer(small, 7, sender, Profile()), PacketError);
  EXPECT_THROW(PacketUtil::DencryptBuffer(small, 15, sender, Profile()), PacketError);
}

TEST(PacketUtilTest, SeedRandMapIsTheProfilesKeyStep) {
  ProtocolProfile profile = Profile();
  profile.keyStepMultiplier = 3;
  profile.keyStepAddend = 0x10000;
  profile.keyStepShift = 4;
  // (0xFFFF * 3 + 0x10000) >> 4 = 0x3FFFD >> 4 = 0x3FFF
  EXPECT_EQ(PacketUtil::SeedRandMap(0xFFFF, profile), 0x3FFF);
  profile.keyStepShift = 0;
  // 2 * 3 + 0x10000 = 0x10006, and the low 16 bits are 6.
  EXPECT_EQ(PacketUtil::SeedRandMap(2, profile), 6);  // truncated to 16 bits
}

TEST(PacketUtilTest, MemsetTakesAnEndPosition) {
  Bytes buffer(8, 1);
  // The value comes second, then the end, which is not included, and last the start: positions 2,
  // 3 and 4 are cleared.
  PacketUtil::Memset(buffer, 0, 5, 2);
  EXPECT_THAT(buffer, ::testing::ElementsAre(1, 1, 0, 0, 0, 1, 1, 1));
  // A start at or behind the end writes nothing, while an end beyond the buffer, 9 of 8 bytes,
  // throws.
  PacketUtil::Memset(buffer, 9, 3, 3);
  PacketUtil::Memset(buffer, 9, 2, 4);
  EXPECT_THAT(buffer, ::testing::ElementsAre(1, 1, 0, 0, 0, 1, 1, 1));
  EXPECT_THROW(PacketUtil::Memset(buffer, 0, 9, 0), PacketError);
}

TEST(PacketUtilTest, StructuresHaveTheWireLayout) {
  EXPECT_EQ(PacketUtil::GetStructSize<CMD_Info>(), 4u);
  EXPECT_EQ(PacketUtil::GetStructSize<CMD_Command>(), 4u);
  EXPECT_EQ(PacketUtil::GetStructSize<CMD_Head>(), 8u);
  // Multi-byte fields go out low byte first, so the size 0x1234 becomes 34 12.
  CMD_Head head{{0x8C, 0xFD, 0x1234}, {0x0102, 0x0304}};
  const Bytes bytes = PacketUtil::StructToBytes(head);
  EXPECT_THAT(bytes, ::testing::ElementsAre(0x8C, 0xFD, 0x34, 0x12, 0x02, 0x01, 0x04, 0x03));
  const auto back = PacketUtil::BytesToStruct<CMD_Head>(bytes, 0, 8);
  EXPECT_EQ(back.CommandInfo.wSubCmdID, 0x0304);
  // A short read leaves the rest zero; a read past the end throws.
  const auto partial = PacketUtil::BytesToStruct<CMD_Head>(bytes, 4, 4);
  // The four bytes from position 4 are 02 01 04 03. They fill the start of the struct, so the last
  // two become the size 0x0304.
  EXPECT_EQ(partial.CmdInfo.wPacketSize, 0x0304);
  EXPECT_EQ(partial.CommandInfo.wMainCmdID, 0);
  EXPECT_THROW(PacketUtil::BytesToStruct<CMD_Head>(bytes, 1, 8), PacketError);
}

TEST(PacketUtilTest, GuidsAreRandomVersionFour) {
  const auto a = PacketUtil::CreatGUID();
  const auto b = PacketUtil::CreatGUID();
  // The top four bits of Data3 hold the version, and the top two bits of Data4[0] are 10, the
  // standard variant.
  EXPECT_EQ(a.Data3 >> 12, 4);
  EXPECT_EQ(a.Data4[0] & 0xC0, 0x80);
  EXPECT_FALSE(a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
               a.Data4 == b.Data4);
}

}  // namespace
}  // namespace net
