#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace scripting::bind {

// Bytes that scripts index live: obj[i] (from 0) and obj.Length read and write the shared
// storage, so an owner that hands out its own buffer (through the aliasing constructor of
// std::shared_ptr) sees every change a script makes, and the script sees the owner's.
class ByteArray {
 public:
  ByteArray() : bytes_(std::make_shared<std::vector<uint8_t>>()) {}
  explicit ByteArray(std::vector<uint8_t> bytes)
      : bytes_(std::make_shared<std::vector<uint8_t>>(std::move(bytes))) {}
  explicit ByteArray(std::shared_ptr<std::vector<uint8_t>> shared) : bytes_(std::move(shared)) {}

  std::vector<uint8_t>& bytes() const { return *bytes_; }
  const std::shared_ptr<std::vector<uint8_t>>& shared() const { return bytes_; }
  int32_t Length() const { return static_cast<int32_t>(bytes_->size()); }

 private:
  std::shared_ptr<std::vector<uint8_t>> bytes_;
};

// Bytes that cross as a Lua string (the byte-string type of the buffer classes).
struct ByteString {
  std::string bytes;
};

}  // namespace scripting::bind
