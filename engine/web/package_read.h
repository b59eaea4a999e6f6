#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/web/transfer.h"

typedef struct zip zip_t;
typedef struct zip_file zip_file_t;

namespace engine::web_detail {

// A location inside a packaged archive, "jar:file://<archive>!/<entry>".
struct PackageLocation {
  std::string archive;
  std::string entry;
};

// The parts of a package location; nullopt for any other kind of location.
std::optional<PackageLocation> ParsePackageLocation(std::string_view location);

// Reads one archive entry into its transfer's sink a chunk per step, so the transfer thread can
// interleave package reads with network transfers and notice a cancel between chunks.
class PackageRead {
 public:
  PackageRead(std::shared_ptr<Transfer> transfer, PackageLocation where);
  ~PackageRead();
  PackageRead(const PackageRead&) = delete;
  PackageRead& operator=(const PackageRead&) = delete;

  // Opens the entry on the first step, then reads the next chunk; true once the transfer has
  // finished, successfully or not.
  bool Step();
  // Ends the read as cancelled.
  void Abandon() { Finish({}, true); }

 private:
  bool Open();
  bool Finish(std::string error, bool cancelled = false);

  std::shared_ptr<Transfer> transfer_;
  PackageLocation where_;
  std::unique_ptr<BodySink> sink_;
  zip_t* archive_ = nullptr;
  zip_file_t* file_ = nullptr;
  std::uint64_t size_ = 0;
  std::uint64_t received_ = 0;
  std::vector<char> chunk_;
};

}  // namespace engine::web_detail
