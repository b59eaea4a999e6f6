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

// One 16-bit half of the key step, with the profile's constants held in locals: the cipher's
// buffer is bytes, which may alias anything, so values read through the profile would be read
// again for every word. With a shift of 16 or more the stepped value already fits in 16 bits and
// needs no mask, one instruction less on the send stream's serial chain.
template <bool kMasked>
class HalfStep {
 public:
  explicit HalfStep(const ProtocolProfile& profile)
      : multiplier_(profile.keyStepMultiplier),
        addend_(profile.keyStepAddend),
        shift_(profile.keyStepShift) {}

  std::uint32_t operator()(std::uint32_t half) const {
    const std::uint32_t stepped = (half * multiplier_ + addend_) >> shift_;
    return kMasked ? stepped & 0xFFFF : stepped;
  }

 private:
  std::uint32_t multiplier_, addend_, shift_;
};

// Sixteen bytes at once with the compiler's vector extensions (SSE2 on x86-64, NEON on ARM).
using Bytes16 = std::uint8_t __attribute__((vector_size(16)));
constexpr Bytes16 kLanes = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
// The substitution offsets of sixteen bytes in a row, relative to the first.
constexpr Bytes16 kRoundSteps = kLanes * 3;

// The sum of the sixteen bytes, modulo 256.
std::uint8_t ByteSum(Bytes16 bytes) {
  std::uint64_t low, high;
  std::memcpy(&low, &bytes, 8);
  std::memcpy(&high, reinterpret_cast<const std::uint8_t*>(&bytes) + 8, 8);
  // Pairs of bytes as 16-bit lanes (each at most 4 × 255), then all four lanes into the top one.
  constexpr std::uint64_t kEven = 0x00FF00FF00FF00FFull;
  const std::uint64_t pairs =
      (low & kEven) + ((low >> 8) & kEven) + (high & kEven) + ((high >> 8) & kEven);
  return static_cast<std::uint8_t>((pairs * 0x0001000100010001ull) >> 48);
}

// The substitution offset of each byte in [from, to): the offset `round` for the first, 3 more for
// each next one. Sending adds it to the plain byte (giving the table index), receiving takes it
// off the looked-up byte (giving the plain byte). Returns the sum of the plain bytes modulo 256
// and advances `round` past the range. Bytes up to `room` may be read and written back unchanged.
enum class Direction { kSend, kReceive };

template <Direction kDirection>
std::uint8_t ApplyRounds(std::uint8_t* data, int from, int to, std::size_t room,
                         std::uint8_t& round) {
  Bytes16 rounds = kRoundSteps + round;
  Bytes16 sums = {};
  auto apply = [&](int at, Bytes16 mask) {
    Bytes16 bytes;
    std::memcpy(&bytes, data + at, 16);
    if constexpr (kDirection == Direction::kSend) {
      sums += bytes & mask;
      bytes += rounds & mask;
    } else {
      bytes -= rounds & mask;
      sums += bytes & mask;
    }
    std::memcpy(data + at, &bytes, 16);
  };
  const Bytes16 all = ~Bytes16{};
  int at = from;
  for (; at + 16 <= to; at += 16) {
    apply(at, all);
    rounds += 48;
  }
  const int left = to - at;
  std::uint8_t next = rounds[0];
  if (left > 0 && static_cast<std::size_t>(at) + 16 <= room) {
    apply(at, reinterpret_cast<Bytes16>(kLanes < static_cast<std::uint8_t>(left)));
    next = static_cast<std::uint8_t>(next + 3 * left);
  } else {
    for (; at < to; ++at, next = static_cast<std::uint8_t>(next + 3)) {
      if constexpr (kDirection == Direction::kSend) {
        sums[0] = static_cast<std::uint8_t>(sums[0] + data[at]);
        data[at] = static_cast<std::uint8_t>(data[at] + next);
      } else {
        data[at] = static_cast<std::uint8_t>(data[at] - next);
        sums[0] = static_cast<std::uint8_t>(sums[0] + data[at]);
      }
    }
  }
  round = next;
  return ByteSum(sums);
}

// Each byte of a word looked up in a substitution table; kept inline, as a call per word costs
// as much as the look-ups.
[[gnu::always_inline]] inline std::uint32_t Substitute(std::uint32_t word,
                                                       const std::uint8_t* map) {
  return static_cast<std::uint32_t>(map[word & 0xFF]) |
         static_cast<std::uint32_t>(map[(word >> 8) & 0xFF]) << 8 |
         static_cast<std::uint32_t>(map[(word >> 16) & 0xFF]) << 16 |
         static_cast<std::uint32_t>(map[word >> 24]) << 24;
}

// The first `count` bytes of a word looked up, the others kept (the last word's pad bytes).
std::uint32_t SubstituteFirst(std::uint32_t word, int count, const std::uint8_t* map) {
  std::uint32_t out = word & (0xFFFFFFFFu << (8 * count));
  for (int i = 0; i < count; ++i)
    out |= static_cast<std::uint32_t>(map[(word >> (8 * i)) & 0xFF]) << (8 * i);
  return out;
}

// Substitutes and XORs the words of the ciphered region, offset 4 to n + pad, with `key` and the
// keys that follow; returns the key after the last word. The key step maps each 16-bit half of a
// ciphered word to the same half of the next key, so the stream is two independent serial chains
// of 16 bits, each a multiply, an add, a shift and an XOR long; the packet key that ends every step
// is mixed into the substituted word, which does not wait. The table look-ups of later words
// overlap with the chains.
template <class Step>
std::uint32_t CipherWords(std::uint8_t* data, int n, int pad, std::uint32_t key,
                          const std::uint8_t* sendMap, std::uint32_t packetKey, Step step) {
  std::uint32_t low = key & 0xFFFF;
  std::uint32_t high = key >> 16;
  // The key halves before the packet key is mixed in, as they come out of the step.
  low ^= packetKey & 0xFFFF;
  high ^= packetKey >> 16;
  auto cipher = [&](int offset, std::uint32_t substituted) {
    const std::uint32_t mixed = substituted ^ packetKey;
    const std::uint32_t cipheredLow = (mixed & 0xFFFF) ^ low;
    const std::uint32_t cipheredHigh = (mixed >> 16) ^ high;
    StoreWord(data + offset, cipheredHigh << 16 | cipheredLow);
    low = step(cipheredLow);
    high = step(cipheredHigh);
  };
  int offset = kCipherStart;
  for (; offset + 4 <= n; offset += 4) cipher(offset, Substitute(LoadWord(data + offset), sendMap));
  // The pad bytes of the last word are not substituted.
  if (pad > 0) cipher(offset, SubstituteFirst(LoadWord(data + offset), 4 - pad, sendMap));
  return (high << 16 | low) ^ packetKey;
}

// XORs the words of a received packet with `key` and the keys that follow, each made from the
// ciphered word before it, and substitutes the bytes before n; returns the key after the last
// word. The last word's pad bytes are made first from the key that deciphers it: the sender's
// pad bytes held those key bytes after its XOR and were not sent.
std::uint32_t DecipherWords(std::uint8_t* data, int n, int pad, std::uint32_t key,
                            const std::uint8_t* recvMap, std::uint32_t packetKey,
                            HalfStep<true> step) {
  // The word XORed with the key, and the key made from the ciphered word.
  auto decipher = [&](int offset) {
    const std::uint32_t ciphered = LoadWord(data + offset);
    const std::uint32_t word = ciphered ^ key;
    key = (step(ciphered >> 16) << 16 | step(ciphered & 0xFFFF)) ^ packetKey;
    return word;
  };
  int offset = kCipherStart;
  for (; offset + 4 <= n; offset += 4)
    StoreWord(data + offset, Substitute(decipher(offset), recvMap));
  if (pad > 0) {
    for (int i = 4 - pad; i < 4; ++i) data[offset + i] = static_cast<std::uint8_t>(key >> (8 * i));
    StoreWord(data + offset, SubstituteFirst(decipher(offset), 4 - pad, recvMap));
  }
  return key;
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

// The substitution offset of each byte only depends on its position, so it is added to (or, when
// receiving, taken off) all bytes sixteen at a time, together with the check sum; what is left per
// word is the table look-up and the XOR stream.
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

  std::uint8_t* const data = buf.data();
  std::uint8_t round = netConfig._sendRound;
  const std::uint8_t sum = ApplyRounds<Direction::kSend>(data, kCipherStart, n, buf.size(), round);
  std::uint32_t key = first ? DrawStartingKey(profile) : netConfig._sendXorKey;
  if (first) netConfig._recvXorKey = key;
  const std::uint8_t* const sendMap = profile.g_SendByteMap.data();
  key =
      profile.keyStepShift >= 16
          ? CipherWords(data, n, pad, key, sendMap, profile.g_dwPacketKey, HalfStep<false>(profile))
          : CipherWords(data, n, pad, key, sendMap, profile.g_dwPacketKey, HalfStep<true>(profile));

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

  std::uint8_t* const data = buf.data();
  netConfig._recvXorKey =
      DecipherWords(data, n, pad, netConfig._recvXorKey, profile.g_RecvByteMap.data(),
                    profile.g_dwPacketKey, HalfStep<true>(profile));
  const std::uint8_t sum =
      ApplyRounds<Direction::kReceive>(data, kCipherStart, n, buf.size(), netConfig._recvRound);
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
