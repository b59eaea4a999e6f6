/*
 * Writes typed values into one fixed buffer and reads them back, adding or skipping fill bytes
 * when the style asks for natural alignment. Typed pushes go through PushValue to pushdata, which
 * also serves strings; typed reads go through ReadValue, which plans with PlanRead, checks the end
 * and commits with BeginRead. Both directions share maxUnitSize, the current block name and the
 * two block maps, but each has its own offset. recvPacket switches to read mode, after which
 * blockBegin and blockEnd move the read offset instead of the push offset.
 */
#include "net/cmd_data.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

#include "engine/log.h"
#include "net/net_error.h"
#include "core/text_encoding.h"

namespace net {
namespace {

static_assert(std::endian::native == std::endian::little, "values are copied as native bytes");

// Held as 64 bits so that the end offsets compared with it are computed wide: an offset plus a
// length near the 32-bit maximum is refused instead of wrapping to a negative number.
constexpr std::int64_t kCapacity = GlobalDef::SOCKET_BUFFER;

[[noreturn]] void Fail(const std::string& what) {
  throw CmdDataError("CCmdData " + what);
}

std::string PastTheEnd(std::int64_t end) {
  return "would reach offset " + std::to_string(end) + ", past the end of the " +
         std::to_string(kCapacity) + "-byte buffer";
}

// "root" and the empty name both stand for the root level.
std::string BlockKey(const std::string& name) {
  return name == "root" ? std::string() : name;
}

void CheckUnit(const char* operation, std::int64_t unit) {
  if (unit > kCapacity)
    Fail(std::string(operation) + ": unit size " + std::to_string(unit) + " is larger than the " +
         std::to_string(kCapacity) + "-byte buffer");
}

// The values' default text form for the debug lines.
template <class T>
std::string ValueText(T value) {
  if constexpr (std::is_same_v<T, bool>) {
    return value ? "true" : "false";
  } else if constexpr (std::is_floating_point_v<T>) {
    // std::to_chars without a format gives the shortest text that reads back to the same value, so
    // 0.1f shows as 0.1; 64 characters are ample for that.
    char text[64];
    auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
  } else {
    return std::to_string(+value);
  }
}

}  // namespace

// What one read does before taking its bytes: the fill to skip and the bookkeeping to update.
struct CCmdData::ReadStep {
  std::int32_t offset;  // where the value is taken, after the fill
  std::int32_t maxUnitSize;
  std::int32_t blockUnitSize;
  std::int32_t blockLength;
  std::int32_t remainder;  // r of the fill rule, for the log line
  std::int32_t unit;
  bool aligned;  // the fill step ran
};

// Logs a failed construction and rethrows the same exception, so callers never receive null. A
// style other than STYLE_DEFAULT_FILL behaves as packed.
std::unique_ptr<CCmdData> CCmdData::create(std::int32_t style) {
  try {
    return std::make_unique<CCmdData>(style);
  } catch (const std::exception& error) {
    engine::Log::Warning(std::string("create CCmdData failed ") + error.what());
    throw;
  }
}

void CCmdData::setCmdInfo(std::uint16_t main, std::uint16_t sub) {
  wMainCmdID = main;
  wSubCmdID = sub;
}

void CCmdData::setDataSize(std::int32_t n) {
  if (n < 0 || n > kCapacity)
    Fail("setDataSize: " + std::to_string(n) + " is not a size of the " +
         std::to_string(kCapacity) + "-byte buffer");
  length = n;
}

void CCmdData::setMaxUnitSize(std::int32_t n) {
  // The fill rules divide by it.
  if (n <= 0) Fail("setMaxUnitSize: the unit size must be at least 1, not " + std::to_string(n));
  CheckUnit("setMaxUnitSize", n);
  maxUnitSize = n;
}

std::int32_t CCmdData::BlockLength(const std::string& name) const {
  auto it = m_blocksLength.find(name);
  return it == m_blocksLength.end() ? 0 : it->second;
}

// Uses find because operator[] would create an entry, and blockEnd takes an entry in this map as
// proof that the block was begun. The 0 for an unknown name never becomes a divisor: pushdata and
// PlanRead take the larger of it and a unit of at least 1, and blockEnd asks only about the
// current block, which has an entry.
std::int32_t CCmdData::BlockUnitSize(const std::string& name) const {
  auto it = m_blocksUnitSize.find(name);
  return it == m_blocksUnitSize.end() ? 0 : it->second;
}

// Works out front fill, end and tail fill, then copies and stores. At the root level with fill, a
// byte followed by an int gives offset 1, unit 4 and remainder 1, so the int starts at 4 and ends
// at 8. Another byte then ends at 9, and with the largest unit 4 the length is padded to 12.
void CCmdData::pushdata(std::span<const std::uint8_t> data, std::int32_t datalen,
                        std::int32_t unitsize) {
  if (datalen < 0 || unitsize < 0)
    Fail("pushdata: negative length " + std::to_string(datalen) + " or unit size " +
         std::to_string(unitsize));
  // Both zero would leave no unit to align to.
  if (datalen == 0 && unitsize == 0) Fail("pushdata: length 0 needs a unit size other than 0");
  if (static_cast<std::size_t>(datalen) > data.size())
    Fail("pushdata: " + std::to_string(datalen) + " bytes asked for, but only " +
         std::to_string(data.size()) + " given");
  // At least 1 from here on, because the case of two zeros is already out, so the remainders below
  // never divide by 0.
  const std::int32_t u = unitsize == 0 ? datalen : unitsize;
  CheckUnit("pushdata", u);

  // Plan everything first, so that a push that does not fit changes nothing.
  std::int64_t offset = push_offset;
  if (Fills()) {
    const std::int64_t r = (AtRoot() ? offset : BlockLength(m_curBlockName)) % u;
    if (r != 0) offset += u - r;
  }
  const std::int64_t end = offset + datalen;
  if (end > kCapacity) Fail("push of " + std::to_string(datalen) + " bytes " + PastTheEnd(end));
  const std::int32_t newMaxUnit = std::max(maxUnitSize, u);
  std::int64_t newLength = end;
  std::int32_t blockUnit = 0;
  std::int32_t blockRemainder = 0;
  if (AtRoot()) {
    const std::int64_t r = newLength % newMaxUnit;
    if (r != 0 && Fills()) newLength += newMaxUnit - r;
  } else {
    blockUnit = std::max(BlockUnitSize(m_curBlockName), u);
    blockRemainder = BlockLength(m_curBlockName) % blockUnit;
    if (blockRemainder != 0 && Fills()) newLength += blockUnit - blockRemainder;
  }
  if (newLength > kCapacity) Fail("push with its tail fill " + PastTheEnd(newLength));

  // An empty span may carry a null pointer, which memcpy does not accept even for zero bytes.
  if (datalen > 0) std::memcpy(buffer.data() + offset, data.data(), datalen);
  // The push offset stops before the tail fill while the length includes it, 9 and 12 in the
  // example above. A following byte therefore goes to 9, into the padding, and the tail is worked
  // out afresh.
  push_offset = static_cast<std::int32_t>(end);
  length = static_cast<std::int32_t>(newLength);
  maxUnitSize = newMaxUnit;
  if (!AtRoot()) {
    m_blocksUnitSize[m_curBlockName] = blockUnit;
    if (blockRemainder != 0 && bDebugLog)
      engine::Log::Warning("CCmdData filled with size:" + std::to_string(blockRemainder));
  }
}

template <class T>
void CCmdData::PushValue(T value) {
  std::uint8_t bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  pushdata(bytes, sizeof(T), sizeof(T));
}

void CCmdData::pushbyte(std::uint8_t value) {
  PushValue(value);
}
void CCmdData::pushbool(bool value) {
  PushValue<std::uint8_t>(value ? 1 : 0);
}
void CCmdData::pushshort(std::int16_t value) {
  PushValue(value);
}
void CCmdData::pushushort(std::uint16_t value) {
  PushValue(value);
}
void CCmdData::pushint(std::int32_t value) {
  PushValue(value);
}
void CCmdData::pushuint(std::uint32_t value) {
  PushValue(value);
}
void CCmdData::pushfloat(float value) {
  PushValue(value);
}
void CCmdData::pushlong(std::int64_t value) {
  PushValue(value);
}
void CCmdData::pushdouble(double value) {
  PushValue(value);
}

// Text may fill the field completely, and then no terminating zero follows it: 8 bytes fit a field
// of 8, while 3 bytes are followed by 5 zeros. Unit 1 means no fill goes in front.
void CCmdData::pushstring(const std::string& text, std::int32_t len) {
  if (len < 0) Fail("pushstring: negative field length " + std::to_string(len));
  // Text in the shell is UTF-8 already: its bytes are the encoded form.
  if (text.size() > static_cast<std::size_t>(len))
    Fail("pushstring: the text takes " + std::to_string(text.size()) +
         " bytes in UTF-8, more than its field of " + std::to_string(len));
  std::vector<std::uint8_t> field(len, 0);
  std::copy(text.begin(), text.end(), field.begin());
  pushdata(field, len, 1);
}

// Computes a read without changing anything, so the caller can still refuse it. At the root level
// with fill, an int at offset 5 has remainder 1 and fill 3, which puts it at 8.
CCmdData::ReadStep CCmdData::PlanRead(std::int32_t unit, std::int32_t itemLength,
                                      bool ignoreAlign) const {
  ReadStep step{read_offset, maxUnitSize, 0, 0, 0, unit, !ignoreAlign};
  // Ignoring alignment also leaves the bookkeeping alone: neither the largest unit nor the block's
  // running length takes note of this read.
  if (ignoreAlign) return step;
  step.maxUnitSize = std::max(maxUnitSize, unit);
  std::int64_t fill = 0;
  if (AtRoot()) {
    step.remainder = read_offset % unit;
    if (step.remainder != 0) fill = unit - step.remainder;
  } else {
    step.blockUnitSize = std::max(BlockUnitSize(m_curBlockName), unit);
    // A block's running length adds up its aligned reads since blockBegin, here with the coming
    // item included. The sum is 64 bits wide because a string length arrives before its end check:
    // a block length of 1 plus 2147483647 would overflow.
    const std::int64_t runningLength =
        static_cast<std::int64_t>(BlockLength(m_curBlockName)) + itemLength;
    if (runningLength > std::numeric_limits<std::int32_t>::max())
      Fail("read: the running length of block " + m_curBlockName + " overflows");
    step.blockLength = static_cast<std::int32_t>(runningLength);
    step.remainder = static_cast<std::int32_t>(runningLength % unit);
    if (step.remainder != 0) fill = unit - step.remainder;
  }
  // Only the offset depends on the style; units and block length are tracked in packed mode as
  // well.
  if (Fills()) step.offset = static_cast<std::int32_t>(read_offset + fill);
  return step;
}

// Applies the fill step of a read that is known to fit and returns where its bytes start.
std::int32_t CCmdData::BeginRead(const ReadStep& step) {
  if (step.aligned) {
    maxUnitSize = step.maxUnitSize;
    if (!AtRoot()) {
      m_blocksUnitSize[m_curBlockName] = step.blockUnitSize;
      m_blocksLength[m_curBlockName] = step.blockLength;
    }
    if (step.remainder != 0 && bDebugLog) {
      const std::string line =
          "CCmdData read filled with size:" + std::to_string(step.unit - step.remainder);
      AtRoot() ? engine::Log::Info(line) : engine::Log::Warning(line);
    }
  }
  read_offset = step.offset;
  return step.offset;
}

// The order matters: PlanRead changes nothing, the end check may throw, and BeginRead is the first
// step that stores. The limit is the buffer's end, not the current length.
template <class T>
T CCmdData::ReadValue(const char* name, bool ignoreAlign) {
  const ReadStep step = PlanRead(sizeof(T), sizeof(T), ignoreAlign);
  const std::int64_t end = static_cast<std::int64_t>(step.offset) + sizeof(T);
  if (end > kCapacity) Fail(std::string(name) + " " + PastTheEnd(end));
  const std::int32_t at = BeginRead(step);
  // A bool is read through its byte: any byte other than 0 is true.
  using Raw = std::conditional_t<std::is_same_v<T, bool>, std::uint8_t, T>;
  Raw raw;
  std::memcpy(&raw, buffer.data() + at, sizeof(T));
  const T value = static_cast<T>(raw);
  read_offset += sizeof(T);
  if (bDebugLog) {
    std::string line = "CCmdData " + std::string(name) + " offset:" + std::to_string(at) +
                       " val:" + ValueText(value);
    if constexpr (std::is_same_v<T, std::int64_t>) {
      line += " org:";
      for (std::size_t i = 0; i < sizeof(T); ++i) line += std::to_string(buffer[at + i]) + ",";
    }
    engine::Log::Info(line);
  }
  return value;
}

std::uint8_t CCmdData::readbyte(bool bIgnoreAlign) {
  return ReadValue<std::uint8_t>("readbyte", bIgnoreAlign);
}
bool CCmdData::readbool(bool bIgnoreAlign) {
  return ReadValue<bool>("readbool", bIgnoreAlign);
}
std::int16_t CCmdData::readshort(bool bIgnoreAlign) {
  return ReadValue<std::int16_t>("readshort", bIgnoreAlign);
}
std::uint16_t CCmdData::readushort(bool bIgnoreAlign) {
  return ReadValue<std::uint16_t>("readushort", bIgnoreAlign);
}
std::int32_t CCmdData::readint(bool bIgnoreAlign) {
  return ReadValue<std::int32_t>("readint", bIgnoreAlign);
}
std::uint32_t CCmdData::readuint(bool bIgnoreAlign) {
  return ReadValue<std::uint32_t>("readuint", bIgnoreAlign);
}
float CCmdData::readfloat(bool bIgnoreAlign) {
  return ReadValue<float>("readfloat", bIgnoreAlign);
}
std::int64_t CCmdData::readlong(bool bIgnoreAlign) {
  return ReadValue<std::int64_t>("readlong", bIgnoreAlign);
}
double CCmdData::readdouble(bool bIgnoreAlign) {
  return ReadValue<double>("readdouble", bIgnoreAlign);
}

// A dataLen of 0 takes what is left: with length 20 and read offset 12 that is 8 bytes, and with
// both equal it is none. The unit is 1, so no fill is skipped, yet an aligned read still adds the
// field to the block's running length. pushstring, by contrast, writes UTF-8.
std::string CCmdData::readstring(std::int32_t dataLen, bool bIgnoreAlign) {
  if (dataLen < 0) Fail("readstring: negative length " + std::to_string(dataLen));
  const std::int32_t fieldLength = dataLen == 0 ? length - read_offset : dataLen;
  if (fieldLength < 0)
    Fail("readstring: nothing left to read, the read offset " + std::to_string(read_offset) +
         " is beyond the length " + std::to_string(length));
  const ReadStep step = PlanRead(1, fieldLength, bIgnoreAlign);
  const std::int64_t end = static_cast<std::int64_t>(step.offset) + fieldLength;
  if (end > kCapacity) Fail("readstring " + PastTheEnd(end));
  const std::int32_t at = BeginRead(step);
  std::string text = core::DecodeGB18030(std::span(buffer).subspan(at, fieldLength));
  if (bDebugLog)
    engine::Log::Info("CCmdData readstring offset:" + std::to_string(at) + " val:" + text);
  read_offset += fieldLength;
  if (bDebugLog) engine::Log::Warning("databuffer_data =" + text);
  return text;
}

// Aligns the offset of the current mode to the unit given in this call: offset 6 with unit 4 has
// remainder 2 and moves to 8 when filling. A root name moves the offset only and leaves the
// current block as it is.
void CCmdData::blockBegin(const std::string& blockName, std::int32_t unitMaxSize) {
  const std::string key = BlockKey(blockName);
  const std::int32_t given = unitMaxSize;
  if (unitMaxSize <= 0) unitMaxSize = 1;
  CheckUnit("blockBegin", unitMaxSize);
  const std::int32_t offset = m_isReadMode ? read_offset : push_offset;
  const std::int32_t r = offset % unitMaxSize;
  const std::int64_t aligned =
      (r >= 1 && Fills()) ? static_cast<std::int64_t>(offset) + unitMaxSize - r : offset;
  if (aligned > kCapacity) Fail("blockBegin " + blockName + ": the start " + PastTheEnd(aligned));

  if (bDebugLog) {
    if (given <= 0)
      engine::Log::Warning("erro:CCmdData blockBegin " + blockName +
                           " :unitMaxSize=" + std::to_string(given));
    engine::Log::Warning("CCmdData blockBegin " + blockName);
  }
  if (!key.empty()) {
    // Counting starts over at each begin, so a block name can be used again for the next element
    // of an array.
    m_blocksLength[key] = 0;
    m_blocksUnitSize.try_emplace(key, unitMaxSize);  // a known block keeps its unit size
    m_curBlockName = key;
  }
  if (r >= 1 && bDebugLog)
    engine::Log::Warning(std::string(m_isReadMode ? "CCmdData blockBegin read fill size:"
                                                  : "CCmdData blockBegin push fill size:") +
                         std::to_string(unitMaxSize - r));
  (m_isReadMode ? read_offset : push_offset) = static_cast<std::int32_t>(aligned);
}

// Finishes the current block and makes the named parent current. In read mode with fill, a block
// of unit 4 that begins at offset 0 and holds an int and a byte has running length 5; remainder 1
// moves the read offset from 5 to 8.
void CCmdData::blockEnd(const std::string& parentBlockName) {
  const std::string parent = BlockKey(parentBlockName);
  // Naming a block that was never begun would leave no unit size to align to.
  if (!parent.empty() && !m_blocksUnitSize.contains(parent))
    Fail("blockEnd: the parent block " + parentBlockName + " was never begun");

  if (m_isReadMode) {
    const std::int32_t a = AtRoot() ? read_offset : BlockLength(m_curBlockName);
    const std::int32_t b = AtRoot() ? maxUnitSize : BlockUnitSize(m_curBlockName);
    const std::int32_t r = a % b;
    const std::int64_t offset =
        (r >= 1 && Fills()) ? static_cast<std::int64_t>(read_offset) + b - r : read_offset;
    if (offset > kCapacity) Fail("blockEnd: the read fill " + PastTheEnd(offset));
    read_offset = static_cast<std::int32_t>(offset);
    if (r >= 1 && bDebugLog)
      engine::Log::Warning("CCmdData blockEnd read fill size:" + std::to_string(r));
  } else {
    const std::int32_t unit = AtRoot() ? maxUnitSize : BlockUnitSize(m_curBlockName);
    const std::int32_t r = (AtRoot() ? length : BlockLength(m_curBlockName)) % unit;
    const std::int64_t newLength =
        (r != 0 && Fills()) ? static_cast<std::int64_t>(length) + unit - r : length;
    if (newLength > kCapacity) Fail("blockEnd: the tail fill " + PastTheEnd(newLength));
    if (!AtRoot() && r != 0 && bDebugLog)
      engine::Log::Warning("CCmdData filled with size:" + std::to_string(r));
    length = static_cast<std::int32_t>(newLength);
    // Writing resumes after the padding, unlike in pushdata, which leaves the push offset in front
    // of it.
    push_offset = length;
  }
  m_curBlockName = parent;
}

// Turns the command to reading for good, as nothing sets the mode back, and restarts at offset 0.
// The bytes are copied, so the caller's data may go away afterwards.
void CCmdData::recvPacket(std::span<const std::uint8_t> data, std::uint16_t datasize) {
  if (datasize > data.size())
    Fail("recvPacket: " + std::to_string(datasize) + " bytes asked for, but only " +
         std::to_string(data.size()) + " given");
  const std::int64_t newLength = static_cast<std::int64_t>(length) + datasize;
  if (datasize > kCapacity || newLength > kCapacity)
    Fail("recvPacket of " + std::to_string(datasize) + " bytes " +
         PastTheEnd(std::max<std::int64_t>(datasize, newLength)));
  m_isReadMode = true;
  read_offset = 0;
  if (datasize > 0) std::memcpy(buffer.data(), data.data(), datasize);
  length = static_cast<std::int32_t>(newLength);
}

}  // namespace net
