/*
 * Reads and writes whole files and maps locations to local paths. Reading checks type and size
 * before it allocates; writing fills a temporary and then renames it, removing the temporary if
 * either step fails.
 */
#include "engine/bundle/file_io.h"

#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>

namespace engine {

std::vector<std::uint8_t> ReadWholeFile(const std::filesystem::path& file,
                                        std::uint64_t max_bytes) {
  std::error_code ec;
  const auto status = std::filesystem::status(file, ec);
  if (!std::filesystem::exists(status)) throw std::runtime_error(file.string() + " does not exist");
  // Folders and devices are turned away before the stream is opened, since their end position
  // would not be a usable size.
  if (!std::filesystem::is_regular_file(status))
    throw std::runtime_error(file.string() + " is not a regular file");
  // Opening at the end makes tellg() return the file size.
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  if (!in) throw std::runtime_error("cannot open " + file.string() + ": " + std::strerror(errno));
  const std::streamoff end = in.tellg();
  if (end < 0) throw std::runtime_error("cannot read " + file.string());
  const auto size = static_cast<std::uint64_t>(end);
  if (size > max_bytes)
    throw std::runtime_error(file.string() + " is " + std::to_string(size) +
                             " bytes, over the limit of " + std::to_string(max_bytes));
  std::vector<std::uint8_t> bytes(size);
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
  // A short read sets the fail state, so a file that shrank after it was measured is reported
  // instead of returned with zeros at its end.
  if (!in) throw std::runtime_error("cannot read " + file.string());
  return bytes;
}

void WriteFileAtomically(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
  // The temporary's name is unique per process and call, so concurrent writers never share one.
  static std::atomic<unsigned> counter{0};
  std::filesystem::path temporary = file;
  temporary += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  std::error_code ec;
  // The error code is not examined here: if the folder is missing, opening the temporary fails and
  // the check below throws.
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so the single test after it covers opening, writing and late
    // errors such as a full disk.
    out.close();
    if (!out) {
      std::filesystem::remove(temporary, ec);
      throw std::runtime_error("cannot write " + file.string());
    }
  }
  // The temporary lies in the target's own folder, which keeps the rename within one file system.
  std::filesystem::rename(temporary, file, ec);
  if (ec) {
    const std::string reason = ec.message();
    std::filesystem::remove(temporary, ec);
    throw std::runtime_error("cannot write " + file.string() + ": " + reason);
  }
}

std::filesystem::path LocalPathOf(std::string_view location) {
  constexpr std::string_view kFileScheme = "file://";
  if (location.starts_with(kFileScheme))
    return std::filesystem::path(location.substr(kFileScheme.size()));
  // "jar:" has its own test because such a location need not contain "://".
  if (location.find("://") != std::string_view::npos || location.starts_with("jar:"))
    throw std::runtime_error("location " + std::string(location) + " is not a local file");
  return std::filesystem::path(location);
}

}  // namespace engine
