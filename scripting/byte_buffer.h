#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scripting/bind/byte_array.h"

namespace scripting {

// The scripts' growable little-endian byte writer and reader over one memory stream
// (Quorlin.ByteBuffer). New() starts an empty buffer for writing, New(bytes) wraps bytes for
// reading. Strings are UTF-8 preceded by their byte count as an unsigned 16-bit value; byte
// blocks by their count as a signed 32-bit value. Reading past the end, or any use after Close,
// throws std::out_of_range / std::logic_error (a Lua error for scripts).
class ByteBuffer {
 public:
  ByteBuffer() = default;
  explicit ByteBuffer(const bind::ByteArray& bytes) : data_(bytes.bytes()) {}

  void Close();
  void Flush() { Open(); }

  void WriteByte(int32_t v);
  void WriteShort(int32_t v);
  void WriteInt(int32_t v);
  void WriteLong(int64_t v);
  void WriteFloat(float v);
  void WriteDouble(double v);
  void WriteString(const std::string& v);
  void WriteBytes(const bind::ByteArray& v) { WriteBlock(v.bytes().data(), v.bytes().size()); }
  void WriteBuffer(const bind::ByteString& v) {
    WriteBlock(reinterpret_cast<const uint8_t*>(v.bytes.data()), v.bytes.size());
  }

  int32_t ReadByte();
  int32_t ReadShort();
  int32_t ReadInt();
  int64_t ReadLong();
  float ReadFloat();
  double ReadDouble();
  std::string ReadString();
  bind::ByteArray ReadBytes();
  bind::ByteString ReadBuffer();

  // The whole content written so far.
  bind::ByteArray ToBytes() const;

 private:
  void Open() const;
  template <class T>
  void Append(T v);
  template <class T>
  T Take();
  void WriteBlock(const uint8_t* bytes, size_t size);
  std::string TakeBytes(size_t size);

  std::vector<uint8_t> data_;
  size_t read_ = 0;
  bool closed_ = false;
};

}  // namespace scripting
