#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// Writes a zip archive in memory, reproducibly: entries in the order added, each with the same
// fixed time stamp and file attributes, so equal entries give equal bytes. It takes names as
// they are; what a bundle may contain is BundleWriter's concern.
class ZipWriter {
 public:
  void Add(std::string name, std::vector<std::uint8_t> bytes, bool compress);
  // The archive; throws std::runtime_error when the zip library refuses an entry.
  std::vector<std::uint8_t> Finish() const;

 private:
  struct Entry {
    std::string name;
    std::vector<std::uint8_t> bytes;
    bool compress;
  };
  std::vector<Entry> entries_;
};

}  // namespace engine
