/*
 * Collects entries in memory and has libzip build the archive into a growable buffer source.
 * Finish opens an archive on that buffer, adds each entry with fixed metadata, closes the archive
 * to produce the bytes, and then reads them back from the same source. Add only stores the entry,
 * so a bad name or a duplicate shows up in Finish.
 */
#include "engine/bundle/zip_writer.h"

#include <sys/stat.h>
#include <zip.h>
#include <memory>
#include <stdexcept>

namespace engine {
namespace {

// 1980-01-01 00:00:00, the earliest time a zip entry can carry, in the archive's own format,
// so the bytes do not depend on the build machine's clock or time zone.
constexpr zip_uint16_t kDosTime = 0;
// Year since 1980, month and day in their bit fields: 0 | 32 | 1 = 33.
constexpr zip_uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;
// The Unix mode sits in the upper 16 bits of the attributes: a regular file, writable by its owner
// and readable by everyone.
constexpr zip_uint32_t kUnixAttributes = (S_IFREG | 0644u) << 16;

struct SourceRelease {
  void operator()(zip_source_t* source) const { zip_source_free(source); }
};

}  // namespace

void ZipWriter::Add(std::string name, std::vector<std::uint8_t> bytes, bool compress) {
  entries_.push_back({std::move(name), std::move(bytes), compress});
}

std::vector<std::uint8_t> ZipWriter::Finish() const {
  zip_error_t error;
  zip_error_init(&error);
  std::unique_ptr<zip_source_t, SourceRelease> target(
      zip_source_buffer_create(nullptr, 0, 0, &error));
  if (!target)
    throw std::runtime_error(std::string("cannot create a zip buffer: ") +
                             zip_error_strerror(&error));
  zip_t* archive = zip_open_from_source(target.get(), ZIP_TRUNCATE, &error);
  if (!archive)
    throw std::runtime_error(std::string("cannot create a zip archive: ") +
                             zip_error_strerror(&error));
  // Opening handed our reference to the archive, so this takes a second one for `target` to
  // release.
  zip_source_keep(target.get());  // the archive's close must leave the written bytes to us
  // Copies the message before discarding, because the text belongs to the archive. It suits only
  // the time before a successful close, which frees the archive.
  auto fail = [&](const std::string& what) {
    const std::string reason = zip_strerror(archive);
    zip_discard(archive);
    throw std::runtime_error(what + ": " + reason);
  };
  for (const Entry& entry : entries_) {
    // The 0 means libzip neither copies nor frees these bytes, so entries_ must stay unchanged
    // until zip_close has read them.
    zip_source_t* data = zip_source_buffer(archive, entry.bytes.data(), entry.bytes.size(), 0);
    if (!data) fail("cannot add " + entry.name);
    const zip_int64_t index = zip_file_add(archive, entry.name.c_str(), data, ZIP_FL_ENC_UTF_8);
    // A successful add takes over `data`; after a failed one it is still ours to free.
    if (index < 0) {
      zip_source_free(data);
      fail("cannot add " + entry.name);
    }
    const auto i = static_cast<zip_uint64_t>(index);
    if (zip_set_file_compression(archive, i, entry.compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 9) !=
            0 ||
        zip_file_set_dostime(archive, i, kDosTime, kDosDate, 0) != 0 ||
        zip_file_set_external_attributes(archive, i, 0, ZIP_OPSYS_UNIX, kUnixAttributes) != 0)
      fail("cannot set the attributes of " + entry.name);
  }
  if (zip_close(archive) != 0) fail("cannot write the zip archive");
  zip_stat_t stat;
  zip_stat_init(&stat);
  std::vector<std::uint8_t> bytes;
  if (zip_source_stat(target.get(), &stat) != 0 || zip_source_open(target.get()) != 0)
    throw std::runtime_error("cannot read the written zip archive");
  bytes.resize(stat.size);
  const zip_int64_t got = zip_source_read(target.get(), bytes.data(), bytes.size());
  zip_source_close(target.get());
  if (got < 0 || static_cast<zip_uint64_t>(got) != stat.size)
    throw std::runtime_error("cannot read the written zip archive");
  return bytes;
}

}  // namespace engine
