/*
 * Packs script values into a byte vector and takes them back out by width. Writes go to the end
 * through Append, while reads advance read_ through Take and TakeBytes, so appending does not move
 * the reader. No value types are recorded, so the reads must mirror the order and widths of the
 * writes. Each public operation except Close passes through Open, which throws once closed_ is
 * set.
 */
#include "scripting/byte_buffer.h"

#include <bit>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace scripting {

void ByteBuffer::Open() const {
  if (closed_) throw std::logic_error("the ByteBuffer is closed");
}

void ByteBuffer::Close() {
  closed_ = true;
  data_.clear();
  // clear() keeps the capacity, so the release of the memory is requested separately.
  data_.shrink_to_fit();
  read_ = 0;
}

// Values are stored little-endian, as the machine stores them.
static_assert(std::endian::native == std::endian::little);

template <class T>
void ByteBuffer::Append(T v) {
  Open();
  uint8_t bytes[sizeof(T)];
  std::memcpy(bytes, &v, sizeof(T));
  data_.insert(data_.end(), bytes, bytes + sizeof(T));
}

template <class T>
T ByteBuffer::Take() {
  Open();
  // read_ stays at or below data_.size(), so the subtraction cannot wrap. With 10 bytes and read_
  // at 8, a 4-byte read throws and read_ stays at 8.
  if (data_.size() - read_ < sizeof(T))
    throw std::out_of_range("ByteBuffer: reading " + std::to_string(sizeof(T)) +
                            " bytes past the end");
  T v;
  // The read position may be unaligned for T, which rules out a plain pointer cast.
  std::memcpy(&v, data_.data() + read_, sizeof(T));
  read_ += sizeof(T);
  return v;
}

std::string ByteBuffer::TakeBytes(size_t size) {
  Open();
  if (data_.size() - read_ < size)
    throw std::out_of_range("ByteBuffer: a block of " + std::to_string(size) +
                            " bytes runs past the end");
  std::string out(reinterpret_cast<const char*>(data_.data() + read_), size);
  read_ += size;
  return out;
}

// Keeps the low 8 bits: 300 is stored as 44, and -1 reads back as 255.
void ByteBuffer::WriteByte(int32_t v) {
  Append(static_cast<uint8_t>(v));
}
void ByteBuffer::WriteShort(int32_t v) {
  Append(static_cast<uint16_t>(v));
}
void ByteBuffer::WriteInt(int32_t v) {
  Append(v);
}
void ByteBuffer::WriteLong(int64_t v) {
  Append(v);
}
void ByteBuffer::WriteFloat(float v) {
  Append(v);
}
void ByteBuffer::WriteDouble(double v) {
  Append(v);
}
int32_t ByteBuffer::ReadByte() {
  return Take<uint8_t>();
}
// Zero-extends, so a written -1 comes back as 65535.
int32_t ByteBuffer::ReadShort() {
  return Take<uint16_t>();
}
int32_t ByteBuffer::ReadInt() {
  return Take<int32_t>();
}
int64_t ByteBuffer::ReadLong() {
  return Take<int64_t>();
}
float ByteBuffer::ReadFloat() {
  return Take<float>();
}
double ByteBuffer::ReadDouble() {
  return Take<double>();
}

void ByteBuffer::WriteString(const std::string& v) {
  // Checked before the prefix is appended, so a refused string leaves the buffer unchanged.
  if (v.size() > std::numeric_limits<uint16_t>::max())
    throw std::length_error("ByteBuffer: a string of more than 65535 bytes cannot be written");
  Append(static_cast<uint16_t>(v.size()));
  data_.insert(data_.end(), v.begin(), v.end());
}

void ByteBuffer::WriteBlock(const uint8_t* bytes, size_t size) {
  if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
    throw std::length_error("ByteBuffer: the block is too large");
  Append(static_cast<int32_t>(size));
  data_.insert(data_.end(), bytes, bytes + size);
}

std::string ByteBuffer::ReadString() {
  const uint16_t size = Take<uint16_t>();
  return TakeBytes(size);
}

bind::ByteArray ByteBuffer::ReadBytes() {
  const int32_t size = Take<int32_t>();
  // Cast to size_t, a negative count would become a huge length.
  if (size < 0) throw std::out_of_range("ByteBuffer: a block with a negative length");
  const std::string bytes = TakeBytes(static_cast<size_t>(size));
  return bind::ByteArray(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

bind::ByteString ByteBuffer::ReadBuffer() {
  const int32_t size = Take<int32_t>();
  if (size < 0) throw std::out_of_range("ByteBuffer: a block with a negative length");
  return {TakeBytes(static_cast<size_t>(size))};
}

bind::ByteArray ByteBuffer::ToBytes() const {
  Open();
  return bind::ByteArray(data_);
}

}  // namespace scripting
