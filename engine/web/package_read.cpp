/*
 * Copies one entry of a zip archive into a transfer's body sink, one chunk per Step. The first
 * Step opens archive, entry and sink through Open, and later ones read until the entry ends and
 * the sink is committed. Each ending, good or bad, goes through Finish, whose constant true tells
 * the caller to drop the reader.
 */
#include "engine/web/package_read.h"

#include <zip.h>

namespace engine::web_detail {
namespace {

constexpr std::string_view kPackageScheme = "jar:file://";
constexpr std::string_view kEntrySeparator = "!/";
constexpr std::size_t kChunkBytes = 256 * 1024;

// zip_open leaves no archive to ask on failure, only a code. The text belongs to the error object
// and is copied before that is released.
std::string ZipErrorText(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

}  // namespace

std::optional<PackageLocation> ParsePackageLocation(std::string_view location) {
  if (!location.starts_with(kPackageScheme)) return std::nullopt;
  const std::string_view rest = location.substr(kPackageScheme.size());
  const std::size_t separator = rest.find(kEntrySeparator);
  if (separator == std::string_view::npos) return std::nullopt;
  return PackageLocation{std::string(rest.substr(0, separator)),
                         std::string(rest.substr(separator + kEntrySeparator.size()))};
}

PackageRead::PackageRead(std::shared_ptr<Transfer> transfer, PackageLocation where)
    : transfer_(std::move(transfer)), where_(std::move(where)) {}

PackageRead::~PackageRead() {
  if (file_) zip_fclose(file_);
  if (archive_) zip_discard(archive_);
}

// False means the transfer has already been finished with an error, hence the negated Finish.
bool PackageRead::Open() {
  int code = 0;
  archive_ = zip_open(where_.archive.c_str(), ZIP_RDONLY, &code);
  if (!archive_)
    return !Finish("cannot open the package " + where_.archive + ": " + ZipErrorText(code));
  zip_stat_t stat;
  // The size must be known, as the limit check and the completeness check in Step rely on it.
  if (zip_stat(archive_, where_.entry.c_str(), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
    return !Finish(where_.entry + " is not in the package " + where_.archive);
  size_ = stat.size;
  file_ = zip_fopen(archive_, where_.entry.c_str(), 0);
  if (!file_)
    return !Finish("cannot read " + where_.entry + " in " + where_.archive + ": " +
                   zip_strerror(archive_));
  sink_ = MakeBodySink(*transfer_);
  if (!sink_->Admits(size_))
    return !Finish(where_.entry + " in " + where_.archive + ": " + sink_->error());
  if (!sink_->Open()) return !Finish(sink_->error());
  ReportProgress(*transfer_, 0, size_);
  return true;
}

// Must not be called again after true: Finish clears sink_, which marks the entry as opened. With
// full reads, 600000 bytes arrive as 262144, 262144 and 75712, and a fourth step commits.
bool PackageRead::Step() {
  if (transfer_->cancel_requested) return Finish({}, true);
  if (!sink_ && !Open()) return true;
  chunk_.resize(kChunkBytes);
  const zip_int64_t read = zip_fread(file_, chunk_.data(), chunk_.size());
  if (read < 0)
    return Finish("cannot read " + where_.entry + " in " + where_.archive + ": " +
                  zip_file_strerror(file_));
  if (read > 0) {
    if (!sink_->Append(chunk_.data(), static_cast<std::size_t>(read)))
      return Finish(sink_->error());
    received_ += static_cast<std::uint64_t>(read);
    ReportProgress(*transfer_, received_, size_);
    return false;
  }
  // Checked before Commit so that a short entry never becomes the result.
  if (received_ != size_)
    return Finish(where_.entry + " in " + where_.archive + " ended after " +
                  std::to_string(received_) + " of " + std::to_string(size_) + " bytes");
  if (!sink_->Commit()) return Finish(sink_->error());
  return Finish({});
}

bool PackageRead::Finish(std::string error, bool cancelled) {
  sink_.reset();  // an uncommitted download is abandoned before the owner hears of the end
  FinishTransfer(*transfer_, std::move(error), cancelled);
  return true;
}

}  // namespace engine::web_detail
