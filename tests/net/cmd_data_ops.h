/*
 * Turns a stream of bytes into calls on a CCmdData, one call per ApplyNext. Each step takes an
 * opcode byte and then the operands of that operation in a fixed order, all from one OperandReader
 * whose position carries over to the next step. Operands are consumed before the call is made, so
 * after a CmdDataError the reader already stands at the next opcode. The order of the opcodes and
 * of the operand reads forms the input format, and changing either gives existing inputs another
 * meaning.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "net/cmd_data.h"

namespace net::fuzzing {

// Reads operands from fuzz input; past the end everything reads as zero.
class OperandReader {
 public:
  // Keeps only a view, so the bytes must outlive the reader.
  explicit OperandReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  bool Done() const { return pos_ >= bytes_.size(); }
  std::uint8_t Byte() { return Done() ? 0 : bytes_[pos_++]; }
  template <class T>
  T Value() {
    // Collects sizeof(T) bytes and copies them into the value, which avoids an unaligned access. T
    // must be trivially copyable, and the result follows the byte order of the host. If the input
    // ends midway, the remaining bytes are zero.
    std::uint8_t raw[sizeof(T)] = {};
    for (auto& b : raw) b = Byte();
    T value;
    std::memcpy(&value, raw, sizeof(T));
    return value;
  }
  // Unlike Value, this stops at the end of the input without padding, so the result can be shorter
  // than count.
  std::vector<std::uint8_t> Bytes(std::size_t count) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < count && !Done(); ++i) out.push_back(Byte());
    return out;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

// One operation on a command buffer per opcode; the fuzz target and its seed maker share them.
enum Op : std::uint8_t {
  kPushByte,
  kPushBool,
  kPushShort,
  kPushUShort,
  kPushInt,
  kPushUInt,
  kPushFloat,
  kPushLong,
  kPushDouble,
  kPushString,
  kPushData,
  // The read operations must stay contiguous from here to kReadString, because ApplyNext tests for
  // that range.
  kReadByte,
  kReadBool,
  kReadShort,
  kReadUShort,
  kReadInt,
  kReadUInt,
  kReadFloat,
  kReadLong,
  kReadDouble,
  kReadString,
  kBlockBegin,
  kBlockEnd,
  kRecvPacket,
  kSetDataSize,
  kSetMaxUnitSize,
  kToggleDebugLog,
  // Must stay last: ApplyNext uses it as the number of operations.
  kOpCount
};

// So few names make it likely that a blockEnd meets a name that an earlier blockBegin used. A pick
// of 6 gives index 2, "list".
inline std::string BlockName(std::uint8_t pick) {
  static const char* const kNames[] = {"root", "item", "list", ""};
  return kNames[pick % 4];
}

// Applies the next operation; CmdDataError is the caller's to catch.
inline void ApplyNext(CCmdData& data, OperandReader& in) {
  // The remainder maps every byte to a valid operation: with 27 operations, 30 becomes 3,
  // kPushUShort.
  const auto op = static_cast<Op>(in.Byte() % kOpCount);
  // The flag byte is taken from the input only for reads, since && stops before in.Byte() for
  // other operations.
  const bool ignoreAlign = op >= kReadByte && op <= kReadString && (in.Byte() & 1);
  switch (op) {
    case kPushByte:
      data.pushbyte(in.Value<std::uint8_t>());
      break;
    case kPushBool:
      data.pushbool(in.Byte() & 1);
      break;
    case kPushShort:
      data.pushshort(in.Value<std::int16_t>());
      break;
    case kPushUShort:
      data.pushushort(in.Value<std::uint16_t>());
      break;
    case kPushInt:
      data.pushint(in.Value<std::int32_t>());
      break;
    case kPushUInt:
      data.pushuint(in.Value<std::uint32_t>());
      break;
    case kPushFloat:
      data.pushfloat(in.Value<float>());
      break;
    case kPushLong:
      data.pushlong(in.Value<std::int64_t>());
      break;
    case kPushDouble:
      data.pushdouble(in.Value<double>());
      break;
    case kPushString: {
      // One byte picks a text of at most 15 bytes. The field size is read separately, so it can be
      // too short for the text or negative.
      const auto text = in.Bytes(in.Byte() % 16);
      data.pushstring({text.begin(), text.end()}, in.Value<std::int16_t>());
      break;
    }
    case kPushData: {
      const auto bytes = in.Bytes(in.Byte());
      // Read into a local first, because the order in which function arguments are evaluated is
      // unspecified. The length is independent of the number of bytes, so it may ask for more than
      // there are.
      const auto length = in.Value<std::int16_t>();
      data.pushdata(bytes, length, in.Value<std::int16_t>());
      break;
    }
    case kReadByte:
      data.readbyte(ignoreAlign);
      break;
    case kReadBool:
      data.readbool(ignoreAlign);
      break;
    case kReadShort:
      data.readshort(ignoreAlign);
      break;
    case kReadUShort:
      data.readushort(ignoreAlign);
      break;
    case kReadInt:
      data.readint(ignoreAlign);
      break;
    case kReadUInt:
      data.readuint(ignoreAlign);
      break;
    case kReadFloat:
      data.readfloat(ignoreAlign);
      break;
    case kReadLong:
      data.readlong(ignoreAlign);
      break;
    case kReadDouble:
      data.readdouble(ignoreAlign);
      break;
    case kReadString:
      data.readstring(in.Value<std::int16_t>(), ignoreAlign);
      break;
    case kBlockBegin: {
      const auto name = BlockName(in.Byte());
      data.blockBegin(name, in.Value<std::int16_t>());
      break;
    }
    case kBlockEnd:
      data.blockEnd(BlockName(in.Byte()));
      break;
    case kRecvPacket: {
      const auto bytes = in.Bytes(in.Byte());
      data.recvPacket(bytes, in.Value<std::uint16_t>());
      break;
    }
    case kSetDataSize:
      data.setDataSize(in.Value<std::int16_t>());
      break;
    case kSetMaxUnitSize:
      data.setMaxUnitSize(in.Value<std::int16_t>());
      break;
    case kToggleDebugLog:
      data.bDebugLog = !data.bDebugLog;
      break;
    // Unreachable after the remainder above; it lets the switch name every enumerator.
    case kOpCount:
      break;
  }
}

}  // namespace net::fuzzing
