#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "net/global_def.h"

namespace net {

// One command of the game protocol as the scripts see it: main and sub code and a body of typed
// little-endian values, laid out like the server's C structures. With STYLE_DEFAULT_FILL each
// value sits at a multiple of its size and the whole is padded to its largest unit (natural
// alignment); with STYLE_NO_FILL everything is packed. Named blocks stand for nested structures.
// Offsets and the length never pass the end of the buffer: an operation that would throws
// CmdDataError and changes nothing. Main thread only.
class CCmdData : public std::enable_shared_from_this<CCmdData> {
 public:
  static constexpr std::int32_t STYLE_NO_FILL = 0;
  static constexpr std::int32_t STYLE_DEFAULT_FILL = 1;
  // Always SOCKET_BUFFER bytes: allocated with the object, never resized.
  using Buffer = std::vector<std::uint8_t>;

  CCmdData() = default;  // the scripts' New: STYLE_NO_FILL
  explicit CCmdData(std::int32_t style) : style(style) {}
  static std::unique_ptr<CCmdData> create(std::int32_t style);

  void setCmdInfo(std::uint16_t main, std::uint16_t sub);
  std::uint16_t getMainCmd() const { return wMainCmdID; }
  std::uint16_t getSubCmd() const { return wSubCmdID; }
  void setDataSize(std::int32_t n);  // 0..8192
  std::int32_t getDataSize() const { return length; }
  std::int32_t getReadOffset() const { return read_offset; }
  // The live buffer, not a copy.
  Buffer& getDataBuffer() { return buffer; }
  const Buffer& getDataBuffer() const { return buffer; }
  // The live buffer as shared storage that keeps this command alive (the scripts' byte array).
  // Only for a command owned by a std::shared_ptr.
  std::shared_ptr<Buffer> SharedDataBuffer() { return {shared_from_this(), &buffer}; }
  void setMaxUnitSize(std::int32_t n);  // 1..8192
  std::int32_t getMaxUnitSize() const { return maxUnitSize; }

  void pushbyte(std::uint8_t value);
  void pushbool(bool value);
  void pushshort(std::int16_t value);
  void pushushort(std::uint16_t value);
  void pushint(std::int32_t value);
  void pushuint(std::uint32_t value);
  void pushfloat(float value);
  void pushlong(std::int64_t value);
  void pushdouble(double value);
  // A zero-filled field of exactly len bytes starting with the text's UTF-8 bytes.
  void pushstring(const std::string& text, std::int32_t len);
  // datalen bytes of data aligned to unitsize (0 means datalen).
  void pushdata(std::span<const std::uint8_t> data, std::int32_t datalen, std::int32_t unitsize);

  std::uint8_t readbyte(bool bIgnoreAlign = false);
  bool readbool(bool bIgnoreAlign = false);
  std::int16_t readshort(bool bIgnoreAlign = false);
  std::uint16_t readushort(bool bIgnoreAlign = false);
  std::int32_t readint(bool bIgnoreAlign = false);
  std::uint32_t readuint(bool bIgnoreAlign = false);
  float readfloat(bool bIgnoreAlign = false);
  std::int64_t readlong(bool bIgnoreAlign = false);
  double readdouble(bool bIgnoreAlign = false);
  // dataLen bytes (0: the rest up to the length) decoded from GB18030, NULs kept.
  std::string readstring(std::int32_t dataLen, bool bIgnoreAlign = false);

  // "root" names the root level. Blocks are not stacked: blockEnd names the parent.
  void blockBegin(const std::string& blockName, std::int32_t unitMaxSize);
  void blockEnd(const std::string& parentBlockName);

  // Loads received bytes at the start of the buffer for reading.
  void recvPacket(std::span<const std::uint8_t> data, std::uint16_t datasize);

  // Not visible to the scripts; for the shell and tests.
  std::int32_t getPushOffset() const { return push_offset; }
  std::int32_t getStyle() const { return style; }
  const std::string& getCurBlockName() const { return m_curBlockName; }
  bool isReadMode() const { return m_isReadMode; }

  bool bDebugLog = false;  // every operation logs what it did

 private:
  struct ReadStep;

  bool Fills() const { return style == STYLE_DEFAULT_FILL; }
  bool AtRoot() const { return m_curBlockName.empty(); }
  std::int32_t BlockLength(const std::string& name) const;
  std::int32_t BlockUnitSize(const std::string& name) const;
  ReadStep PlanRead(std::int32_t unit, std::int32_t itemLength, bool ignoreAlign) const;
  std::int32_t BeginRead(const ReadStep& step);
  template <class T>
  T ReadValue(const char* name, bool ignoreAlign);
  template <class T>
  void PushValue(T value);

  std::uint16_t wMainCmdID = 0;
  std::uint16_t wSubCmdID = 0;
  std::int32_t length = 0;
  std::int32_t read_offset = 0;
  std::int32_t push_offset = 0;
  std::int32_t maxUnitSize = 1;
  std::string m_curBlockName;  // empty: the root level
  bool m_isReadMode = false;
  Buffer buffer = Buffer(GlobalDef::SOCKET_BUFFER);
  std::map<std::string, std::int32_t> m_blocksLength;
  std::map<std::string, std::int32_t> m_blocksUnitSize;
  std::int32_t style = STYLE_NO_FILL;
};

}  // namespace net
