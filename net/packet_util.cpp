#include "net/packet_util.h"

#include <chrono>
#include <cstddef>
#include <random>

#include "net/global_def.h"

namespace net {
namespace {

constexpr int kHeadSize = sizeof(CMD_Head);
constexpr int kCipherStart = sizeof(CMD_Info);  // the codes and the body are ciphered
constexpr int kKeySize = 4;

std::uint32_t LoadWord(const std::uint8_t* at) {
  std::uint32_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

void StoreWord(std::uint8_t* at, std::uint32_t word) {
  std::memcpy(at, &word, sizeof word);
}

// The key step with the profile's constants held in locals: the cipher's buffer is bytes, which
// may alias anything, so values read through the profile would be read again for every word.
class KeyStep {
 public:
  explicit KeyStep(const ProtocolProfile& profile)
      : multiplier_(profile.keyStepMultiplier),
        addend_(profile.keyStepAddend),
        shift_(profile.keyStepShift),
        packetKey_(profile.g_dwPacketKey) {}

  // The key that follows a ciphered word: each 16-bit half stepped, then mixed with the packet
  // key.
  std::uint32_t Next(std::uint32_t cipheredWord) const { return Halves(cipheredWord) ^ packetKey_; }
  // The stepped halves alone: Next(w) == Halves(w) ^ PacketKey().
  std::uint32_t Halves(std::uint32_t cipheredWord) const {
    return (Half(cipheredWord >> 16) << 16) | Half(cipheredWord & 0xFFFF);
  }
  std::uint32_t PacketKey() const { return packetKey_; }

 private:
  std::uint32_t Half(std::uint32_t seed) const {
    return PacketUtil::KeyStepHalf(static_cast<std::uint16_t>(seed), multiplier_, addend_, shift_);
  }

  std::uint32_t multiplier_, addend_, shift_, packetKey_;
};

// Substitutes the first `count` bytes of a word; the rest are pad bytes and stay as they are.
inline std::uint32_t SubstituteOut(std::uint32_t plain, int count, const std::uint8_t* map,
                                   std::uint8_t& round, std::uint32_t& sum) {
  std::uint32_t out = plain;
#pragma GCC unroll 4
  for (int i = 0; i < count; ++i) {
    const auto byte = static_cast<std::uint8_t>(plain >> (8 * i));
    sum += byte;
    const std::uint32_t substituted = map[static_cast<std::uint8_t>(byte + round + 3 * i)];
    out = (out & ~(0xFFu << (8 * i))) | substituted << (8 * i);
  }
  round = static_cast<std::uint8_t>(round + 3 * count);
  return out;
}

inline std::uint32_t SubstituteIn(std::uint32_t word, int count, const std::uint8_t* map,
                                  std::uint8_t& round, std::uint32_t& sum) {
  std::uint32_t out = word;
#pragma GCC unroll 4
  for (int i = 0; i < count; ++i) {
    const auto byte =
        static_cast<std::uint8_t>(map[static_cast<std::uint8_t>(word >> (8 * i))] - round - 3 * i);
    sum += byte;
    out = (out & ~(0xFFu << (8 * i))) | static_cast<std::uint32_t>(byte) << (8 * i);
  }
  round = static_cast<std::uint8_t>(round + 3 * count);
  return out;
}

std::uint32_t MillisecondTicks() {
  using namespace std::chrono;
  return static_cast<std::uint32_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::uint32_t DrawStartingKey(const ProtocolProfile& profile) {
  const PacketUtil::GUID guid = PacketUtil::CreatGUID();
  const std::uint32_t t1 = MillisecondTicks();
  const std::uint32_t t2 = MillisecondTicks();
  const std::uint32_t r = guid.Data1 ^ guid.Data2 ^ guid.Data3 ^ (t1 * t2);
  return profile.g_dwPacketKey ^ PacketUtil::SeedRandMap(r & 0xFFFF, profile);
}

}  // namespace

// The substitution of each byte only depends on its position, and the XOR of a word only on its
// own substituted bytes, so both steps run word by word in one pass: the table look-ups of a word
// overlap with the key step of the one before.
std::uint16_t PacketUtil::EncryptBuffer(std::span<std::uint8_t> buf, std::uint16_t dataLength,
                                        NetConfig& netConfig, const ProtocolProfile& profile) {
  const int n = dataLength;
  const bool first = netConfig._sendPacketCount == 0;
  const int pad = (4 - ((n - kCipherStart) % 4)) % 4;
  const int needed = n + pad + (first ? kKeySize : 0);
  if (n < kHeadSize)
    throw PacketError("cannot cipher a packet of " + std::to_string(n) +
                      " bytes: it is shorter than its 8-byte header");
  if (needed > GlobalDef::SOCKET_BUFFER || needed > static_cast<int>(buf.size()))
    throw PacketError("cannot cipher a packet with a body of " + std::to_string(n - kHeadSize) +
                      " bytes: it does not fit the " + std::to_string(GlobalDef::SOCKET_BUFFER) +
                      "-byte packet buffer (largest body " +
                      std::to_string(GlobalDef::SOCKET_PACKET - (first ? kKeySize : 0)) +
                      (first ? " on a connection's first packet)" : ")"));
  Memset(buf, 0, n + pad, n);

  const std::uint8_t* const sendMap = profile.g_SendByteMap.data();
  const KeyStep step(profile);
  std::uint8_t* const data = buf.data();
  std::uint32_t sum = 0;
  std::uint8_t round = netConfig._sendRound;
  std::uint32_t key = first ? DrawStartingKey(profile) : netConfig._sendXorKey;
  if (first) netConfig._recvXorKey = key;

  // Whole words, then the last one with its pad bytes, which are not substituted. Each key waits
  // for the word before it; the packet key that ends every key step is mixed into the
  // substituted word instead, which does not wait, to keep that chain short.
  std::uint32_t halves = key ^ step.PacketKey();
  auto cipherWord = [&](int offset, int plainBytes) {
    const std::uint32_t plain = LoadWord(data + offset);
    const std::uint32_t ciphered =
        (SubstituteOut(plain, plainBytes, sendMap, round, sum) ^ step.PacketKey()) ^ halves;
    StoreWord(data + offset, ciphered);
    halves = step.Halves(ciphered);
  };
  int offset = kCipherStart;
  for (; offset + 4 <= n; offset += 4) cipherWord(offset, 4);
  if (pad > 0) cipherWord(offset, 4 - pad);
  key = halves ^ step.PacketKey();

  int wireSize = n;
  if (first) {
    std::memmove(data + kHeadSize + kKeySize, data + kHeadSize, n - kHeadSize);
    StoreWord(data + kHeadSize, netConfig._recvXorKey);
    wireSize += kKeySize;
  }
  const CMD_Info head = {GlobalDef::SOCKET_VER, static_cast<std::uint8_t>(-sum),
                         static_cast<std::uint16_t>(wireSize)};
  std::memcpy(data, &head, sizeof head);

  netConfig._sendPacketCount += 1;
  netConfig._sendXorKey = key;
  netConfig._sendRound = round;
  return static_cast<std::uint16_t>(wireSize);
}

std::uint16_t PacketUtil::DencryptBuffer(std::span<std::uint8_t> buf, std::uint16_t bufLength,
                                         NetConfig& netConfig, const ProtocolProfile& profile) {
  const int n = bufLength;
  const int pad = (4 - (n % 4)) % 4;
  if (n < kHeadSize || n > GlobalDef::SOCKET_BUFFER)
    throw PacketError("cannot decipher a packet of " + std::to_string(n) +
                      " bytes: packets have 8 to " + std::to_string(GlobalDef::SOCKET_BUFFER) +
                      " bytes");
  if (n + pad > static_cast<int>(buf.size()))
    throw PacketError("cannot decipher a packet of " + std::to_string(n) +
                      " bytes in a buffer of " + std::to_string(buf.size()) +
                      ": it needs room for " + std::to_string(pad) + " pad bytes");

  const std::uint8_t* const recvMap = profile.g_RecvByteMap.data();
  const KeyStep step(profile);
  std::uint8_t* const data = buf.data();
  std::uint32_t sum = 0;
  std::uint8_t round = netConfig._recvRound;
  std::uint32_t key = netConfig._recvXorKey;

  auto decipherWord = [&](int offset, int plainBytes) {
    const std::uint32_t ciphered = LoadWord(data + offset);
    const std::uint32_t word = ciphered ^ key;
    key = step.Next(ciphered);
    StoreWord(data + offset, SubstituteIn(word, plainBytes, recvMap, round, sum));
  };
  int offset = kCipherStart;
  for (; offset + 4 <= n; offset += 4) decipherWord(offset, 4);
  if (pad > 0) {
    // The sender's pad bytes held the last key bytes after its XOR and were not sent.
    for (int i = 4 - pad; i < 4; ++i) data[offset + i] = static_cast<std::uint8_t>(key >> (8 * i));
    decipherWord(offset, 4 - pad);
  }

  netConfig._recvXorKey = key;
  netConfig._recvRound = round;
  const std::uint8_t checkCode = data[offsetof(CMD_Info, cbCheckCode)];
  return static_cast<std::uint8_t>(checkCode + sum) == 0 ? bufLength : 0;
}

PacketUtil::GUID PacketUtil::CreatGUID() {
  std::random_device source;
  std::array<std::uint8_t, 16> bytes;
  for (std::size_t i = 0; i < bytes.size(); i += 4) StoreWord(bytes.data() + i, source());
  bytes[7] = static_cast<std::uint8_t>((bytes[7] & 0x0F) | 0x40);  // version 4 in Data3
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  GUID guid;
  std::memcpy(&guid.Data1, bytes.data(), 4);
  std::memcpy(&guid.Data2, bytes.data() + 4, 2);
  std::memcpy(&guid.Data3, bytes.data() + 6, 2);
  std::memcpy(guid.Data4.data(), bytes.data() + 8, 8);
  return guid;
}

}  // namespace net
