#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "net/net_config.h"
#include "net/net_error.h"
#include "net/protocol_profile.h"

namespace net {

// The structures are copied to and from the wire as they are laid out in memory, which is the
// wire's little-endian, gap-free layout on every platform the shell runs on.
static_assert(std::endian::native == std::endian::little, "the wire layout is little-endian");

// First four header bytes, sent in clear.
struct CMD_Info {
  std::uint8_t cbVersion;
  std::uint8_t cbCheckCode;
  std::uint16_t wPacketSize;  // the whole packet on the wire, header included
};

// Last four header bytes, ciphered.
struct CMD_Command {
  std::uint16_t wMainCmdID;
  std::uint16_t wSubCmdID;
};

// The 8-byte packet header; the body follows it.
struct CMD_Head {
  CMD_Info CmdInfo;
  CMD_Command CommandInfo;
};

static_assert(sizeof(CMD_Info) == 4 && sizeof(CMD_Command) == 4 && sizeof(CMD_Head) == 8);

// Packet helpers and the packet cipher: a byte substitution with a rolling offset, then a 32-bit
// XOR whose key steps after every word. Every function is pure apart from the buffer and the
// NetConfig it is given; the caller serialises the use of one NetConfig.
class PacketUtil {
 public:
  // Seeds the starting key of a connection's streams.
  struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::array<std::uint8_t, 8> Data4;
  };

  template <class T>
  static constexpr std::uint32_t GetStructSize() {
    static_assert(std::is_trivially_copyable_v<T>);
    return sizeof(T);
  }

  template <class T>
  static T Create() {
    T value;
    std::memset(&value, 0, sizeof(T));
    return value;
  }

  template <class T>
  static std::vector<std::uint8_t> StructToBytes(const T& value) {
    std::vector<std::uint8_t> bytes(GetStructSize<T>());
    std::memcpy(bytes.data(), &value, bytes.size());
    return bytes;
  }

  // Reads T from bytes[index...], taking min(size, layout size) bytes; the rest stays zero.
  template <class T>
  static T BytesToStruct(std::span<const std::uint8_t> bytes, int index, int size) {
    const auto take = static_cast<std::size_t>(std::clamp<int>(size, 0, GetStructSize<T>()));
    if (index < 0 || static_cast<std::size_t>(index) + take > bytes.size())
      throw PacketError("BytesToStruct: " + std::to_string(take) + " bytes at index " +
                        std::to_string(index) + " pass the end of " + std::to_string(bytes.size()) +
                        " bytes");
    T value = Create<T>();
    std::memcpy(&value, bytes.data() + index, take);
    return value;
  }

  // Ciphers the packet of dataLength bytes (header with its codes, then the body; zero CMD_Info)
  // in place and returns the number of bytes to put on the wire. The first packet of a
  // connection also draws the starting key of both streams and carries it at offset 8.
  // Throws PacketError when the packet is shorter than its header or does not fit the buffer
  // (and SOCKET_BUFFER) with its pad and starting key.
  static std::uint16_t EncryptBuffer(std::span<std::uint8_t> buf, std::uint16_t dataLength,
                                     NetConfig& netConfig, const ProtocolProfile& profile);

  // Deciphers one whole received packet of bufLength bytes in place (starting key already taken
  // out). Returns bufLength when the check code verifies, 0 otherwise; the streams advance either
  // way. Needs room for up to three pad bytes after the packet; throws PacketError for a length
  // outside 8..SOCKET_BUFFER or a buffer without that room.
  static std::uint16_t DencryptBuffer(std::span<std::uint8_t> buf, std::uint16_t bufLength,
                                      NetConfig& netConfig, const ProtocolProfile& profile);

  // The key step: a linear congruential step whose result is 16 bits.
  static std::uint16_t SeedRandMap(std::uint16_t seed, const ProtocolProfile& profile) {
    return KeyStepHalf(seed, profile.keyStepMultiplier, profile.keyStepAddend,
                       profile.keyStepShift);
  }
  // The same step with its constants given one by one.
  static constexpr std::uint16_t KeyStepHalf(std::uint16_t seed, std::uint32_t multiplier,
                                             std::uint32_t addend, std::uint32_t shift) {
    return static_cast<std::uint16_t>((seed * multiplier + addend) >> shift);
  }

  // Sets buf[i] = val for index <= i < size (size is an end position, not a count).
  static void Memset(std::span<std::uint8_t> buf, std::uint8_t val, int size, int index) {
    if (index >= size) return;
    if (index < 0 || static_cast<std::size_t>(size) > buf.size())
      throw PacketError("Memset: positions " + std::to_string(index) + " to " +
                        std::to_string(size) + " are outside a buffer of " +
                        std::to_string(buf.size()) + " bytes");
    std::memset(buf.data() + index, val, static_cast<std::size_t>(size - index));
  }

  // A fresh random version-4 GUID.
  static GUID CreatGUID();
};

}  // namespace net
