/*
 * Opens a zip archive held in memory, checks it, and serves entry bytes by asset kind and name.
 * Open attaches libzip to bytes_ and runs ReadIndex, which fills assets_ and lookup_; nothing
 * changes those two afterwards, so they are read without a lock. archive_ and bytes_ can go away
 * through Unload, so reads after opening hold mutex_ from the archive_ test to the end of
 * ReadEntry. Failures inside travel as exceptions and become an error text, a log line or an empty
 * result at the public methods.
 */
#include "engine/bundle/bundle.h"

#include <zip.h>
#include <stdexcept>

#include "engine/bundle/bundle_format.h"
#include "engine/bundle/file_io.h"
#include "engine/bundle/json_reading.h"
#include "engine/bundle/safe_path.h"
#include "engine/log.h"

namespace engine {
namespace {

using json_reading::Json;

// Copies the message before zip_error_fini releases the error's storage, so the error object must
// not be used again after this call.
std::string ZipErrorText(zip_error_t* error) {
  std::string text = zip_error_strerror(error);
  zip_error_fini(error);
  return text;
}

// The returned stat.name points into memory owned by the archive, so it is usable only while the
// archive stays open.
zip_stat_t StatEntry(zip_t* archive, std::uint64_t index) {
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive, index, 0, &stat) != 0)
    throw std::runtime_error(std::string("unreadable entry: ") + zip_strerror(archive));
  return stat;
}

}  // namespace

Bundle::Bundle(std::vector<std::uint8_t> bytes, std::string label)
    : label_(std::move(label)), bytes_(std::move(bytes)) {}

Bundle::~Bundle() {
  // zip_discard closes without writing anything back. archive_ is null here when opening failed
  // early or Unload already ran.
  if (archive_) zip_discard(archive_);
}

BundleOpenResult Bundle::Open(std::vector<std::uint8_t> bytes, std::string label) {
  // The shared_ptr owns the object before anything below can fail, so when ReadIndex throws, the
  // destructor still releases the archive. The constructor is private, which rules out
  // make_shared. label is copied because the error text needs it later.
  std::shared_ptr<Bundle> bundle(new Bundle(std::move(bytes), label));
  try {
    if (bundle->bytes_.size() > kMaxBundleBytes)
      throw std::runtime_error("is over the size limit of " + std::to_string(kMaxBundleBytes) +
                               " bytes");
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer. It reads straight from bytes_ without a copy, so
    // bytes_ must stay unchanged for as long as archive_ is open.
    zip_source_t* source =
        zip_source_buffer_create(bundle->bytes_.data(), bundle->bytes_.size(), 0, &error);
    if (!source) throw std::runtime_error("is not readable: " + ZipErrorText(&error));
    bundle->archive_ = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!bundle->archive_) {
      // A successful open hands the source to the archive; after a failed one it still belongs to
      // this function and would leak without this call.
      zip_source_free(source);
      throw std::runtime_error("is not a bundle archive: " + ZipErrorText(&error));
    }
    zip_error_fini(&error);
    bundle->ReadIndex();
  } catch (const std::exception& e) {
    // The thrown texts are sentence ends that complete this prefix, as in "bundle x has no
    // index.json". New errors in ReadIndex should start with a verb too.
    return {nullptr, "bundle " + label + " " + e.what()};
  }
  return {std::move(bundle), {}};
}

std::shared_ptr<Bundle> Bundle::OpenMemory(std::vector<std::uint8_t> bytes, std::string label) {
  auto result = Open(std::move(bytes), std::move(label));
  if (!result.bundle) Log::Error(result.error);
  // The explicit move is needed because a member of a local is not moved implicitly on return.
  return std::move(result.bundle);
}

BundleOpenResult Bundle::OpenFile(const std::string& location) {
  try {
    // Open reports a bad archive in its result, so this catch is for LocalPathOf and
    // ReadWholeFile, which throw.
    return Open(ReadWholeFile(LocalPathOf(location), kMaxBundleBytes), location);
  } catch (const std::exception& e) {
    return {nullptr, "bundle " + location + " cannot be read: " + e.what()};
  }
}

std::shared_ptr<BundleOpen> Bundle::OpenAsync(std::string location) {
  return std::make_shared<BundleOpen>(
      [location = std::move(location)] { return OpenFile(location); });
}

void Bundle::ReadIndex() {
  const zip_int64_t count = zip_get_num_entries(archive_, 0);
  if (count < 0 || static_cast<std::uint64_t>(count) > kMaxEntries)
    throw std::runtime_error("has " + std::to_string(count) + " entries, over the limit of " +
                             std::to_string(kMaxEntries));
  // Every entry is checked, listed or not, so a damaged archive is refused as a whole.
  std::map<std::string, std::uint64_t, std::less<>> entries;
  for (std::uint64_t i = 0; i < static_cast<std::uint64_t>(count); ++i) {
    const zip_stat_t stat = StatEntry(archive_, i);
    // libzip flags in stat.valid which fields it filled in, so name and size may be read only
    // after this test.
    if (!(stat.valid & ZIP_STAT_NAME) || !(stat.valid & ZIP_STAT_SIZE))
      throw std::runtime_error("has an entry without name or size");
    const std::string name = stat.name;
    RequireSafeRelativePath(name, "has the entry");
    // The unpacked size is bounded here because ReadEntry allocates that many bytes up front. The
    // packed size is compared only when libzip knows it.
    if (stat.size > kMaxEntryBytes ||
        ((stat.valid & ZIP_STAT_COMP_SIZE) && stat.comp_size > kMaxEntryBytes))
      throw std::runtime_error("has the entry '" + name + "' of " + std::to_string(stat.size) +
                               " bytes, over the limit of " + std::to_string(kMaxEntryBytes));
    if (!entries.emplace(name, i).second)
      throw std::runtime_error("has the entry '" + name + "' twice");
  }
  auto index = entries.find(kIndexEntry);
  if (index == entries.end()) throw std::runtime_error("has no " + std::string(kIndexEntry));
  // No lock is taken for this read: ReadIndex runs inside Open, before another thread can hold the
  // bundle.
  const auto index_bytes = ReadEntry(index->second);
  try {
    const Json doc = json_reading::Parse(index_bytes);
    json_reading::RequireObject(doc, "the index");
    // A missing format number reads as 0, which differs from 1, so such an index is refused. A
    // missing 'assets' array, in contrast, gives a bundle that opens with no assets.
    const int format = json_reading::OptionalInt(doc, "format", 0);
    if (format != kBundleFormatVersion)
      throw std::runtime_error("format " + std::to_string(format) + " is not supported");
    for (const Json& item : json_reading::OptionalArray(doc, "assets")) {
      json_reading::RequireObject(item, "each entry of 'assets'");
      std::string name = json_reading::RequireString(item, "name");
      const std::string kind_name = json_reading::RequireString(item, "kind");
      const std::string entry = json_reading::RequireString(item, "entry");
      const auto kind = AssetKindFromName(kind_name);
      if (!kind)
        throw std::runtime_error("asset '" + name + "' has the unknown kind '" + kind_name + "'");
      if (name.empty()) throw std::runtime_error("an asset has an empty name");
      auto found = entries.find(entry);
      // The index entry cannot itself be served as an asset. Two assets may share one entry, since
      // only the pair of kind and name has to be unique.
      if (found == entries.end() || entry == kIndexEntry)
        throw std::runtime_error("asset '" + name + "' names the absent entry '" + entry + "'");
      // assets_.size() is the position the push_back below will fill, so the two statements must
      // stay in this order. The key takes a copy of name before it is moved away.
      if (!lookup_.emplace(std::make_pair(*kind, name), assets_.size()).second)
        throw std::runtime_error(kind_name + " '" + name + "' is listed twice");
      assets_.push_back({std::move(name), *kind, found->second});
    }
  } catch (const std::runtime_error& e) {
    throw std::runtime_error("has an unusable index: " + std::string(e.what()));
  }
}

std::vector<std::uint8_t> Bundle::ReadEntry(std::uint64_t index) const {
  const zip_stat_t stat = StatEntry(archive_, index);
  zip_file_t* file = zip_fopen_index(archive_, index, 0);
  if (!file)
    throw std::runtime_error("entry '" + std::string(stat.name) +
                             "' cannot be opened: " + zip_strerror(archive_));
  std::vector<std::uint8_t> bytes(stat.size);
  // One byte more than declared is asked for, so an entry longer than its header is caught.
  std::uint64_t total = 0;
  std::uint8_t extra;
  bool failed = false;
  while (true) {
    // Once the buffer is full, reads go to the spare byte. With 10 bytes declared, a good entry
    // fills 10 and the next read returns 0; a longer one delivers an eleventh byte, total becomes
    // 11 and the size test fails. An entry of size 0 uses the spare byte from the start.
    std::uint8_t* target = total < bytes.size() ? bytes.data() + total : &extra;
    const std::uint64_t room = total < bytes.size() ? bytes.size() - total : 1;
    const zip_int64_t got = zip_fread(file, target, room);
    if (got < 0) failed = true;
    if (got <= 0) break;
    total += static_cast<std::uint64_t>(got);
    if (total > bytes.size()) break;
  }
  // The text must be copied before zip_fclose frees the handle that holds it.
  const std::string reason = zip_file_strerror(file);
  zip_fclose(file);
  // Tested before the size, so a read error that cut the data short is reported with libzip's
  // reason and not as a size mismatch.
  if (failed)
    throw std::runtime_error("entry '" + std::string(stat.name) + "' is damaged: " + reason);
  if (total != bytes.size())
    throw std::runtime_error("entry '" + std::string(stat.name) +
                             "' does not have its declared size");
  return bytes;
}

std::vector<std::string> Bundle::AssetNames(AssetKind kind) const {
  std::vector<std::string> names;
  for (const Listed& asset : assets_)
    if (asset.kind == kind) names.push_back(asset.name);
  return names;
}

bool Bundle::Contains(AssetKind kind, std::string_view name) const {
  // Answers from the index alone, so it stays true for a listed asset after Unload.
  return lookup_.find(std::make_pair(kind, std::string(name))) != lookup_.end();
}

std::optional<std::vector<std::uint8_t>> Bundle::ReadStored(AssetKind kind, std::string_view name) {
  auto it = lookup_.find(std::make_pair(kind, std::string(name)));
  if (it == lookup_.end()) return std::nullopt;
  // The lock spans both the test and the read, so Unload on another thread cannot discard the
  // archive in between.
  std::lock_guard lock(mutex_);
  if (!archive_) return std::nullopt;
  return ReadEntry(assets_[it->second].entry);
}

std::optional<std::vector<std::uint8_t>> Bundle::ReadStoredBytes(AssetKind kind,
                                                                 std::string_view name) {
  try {
    // An absent asset or an unloaded bundle gives nullopt silently; only a failed read reaches the
    // catch and is logged.
    return ReadStored(kind, name);
  } catch (const std::exception& e) {
    Log::Error(label_ + ": " + e.what());
    return std::nullopt;
  }
}

bool Bundle::Refuses(AssetKind kind, std::string_view name) {
  // unloaded() locks mutex_, which is not recursive, so Refuses must not be called with it held.
  // Another thread may unload right after this test, which is why ReadStored tests archive_ again.
  if (!unloaded()) return false;
  Log::Warning("bundle " + label_ + " is unloaded; " + std::string(AssetKindName(kind)) + " '" +
               std::string(name) + "' cannot be loaded from it");
  return true;
}

std::shared_ptr<AssetLoad> Bundle::LoadAsync(AssetKind kind, std::string name) {
  // Capturing self keeps the bundle alive while the operation holds this function.
  // shared_from_this requires that a shared_ptr already owns the bundle.
  return std::make_shared<AssetLoad>(
      [self = shared_from_this(), kind, name = std::move(name)] { return self->Load(kind, name); });
}

std::shared_ptr<AssetLoadAll> Bundle::LoadAllAsync(AssetKind kind) {
  return std::make_shared<AssetLoadAll>(
      [self = shared_from_this(), kind] { return self->LoadAll(kind); });
}

void Bundle::Unload(bool destroy_loaded) {
  {
    std::lock_guard lock(mutex_);
    // The archive goes first because its source still points into bytes_. A repeated call finds
    // archive_ null and does no harm.
    if (archive_) zip_discard(archive_);
    archive_ = nullptr;
    bytes_.clear();
    // clear() alone keeps the capacity; this asks for the memory itself to be given back.
    bytes_.shrink_to_fit();
  }
  // Runs after the lock is released, so mutex_ is free during the call.
  if (destroy_loaded) DestroyLoaded();
}

bool Bundle::unloaded() const {
  std::lock_guard lock(mutex_);
  return archive_ == nullptr;
}

}  // namespace engine
