/*
 * Collects named byte strings in memory and writes them to disk beside a JSON list of their MD5s
 * and sizes. The list is computed from the bytes at the moment it is asked for, so it matches
 * whatever Add has collected by then.
 */
#include "tests/support/content_tree.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/bundle/content_hash.h"

namespace testing_support {

SpaceContent& SpaceContent::Add(std::string name, std::string bytes) {
  files_.push_back({std::move(name), std::move(bytes)});
  return *this;
}

std::string SpaceContent::ListText() const {
  nlohmann::json list = {{"version", version_}, {"files", nlohmann::json::array()}};
  // The size goes in as a decimal string, not a JSON number: five bytes give "5".
  for (const File& file : files_)
    list["files"].push_back({{"file", file.name},
                             {"md5", Md5(file.bytes)},
                             {"size", std::to_string(file.bytes.size())}});
  return list.dump();
}

void SpaceContent::WriteTo(const std::filesystem::path& folder) const {
  auto write = [](const std::filesystem::path& path, std::string_view bytes) {
    // A name may contain subfolders, so the parent is made per file.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
  };
  for (const File& file : files_) write(folder / file.name, file.bytes);
  write(folder / (space_ + ".txt"), ListText());
}

std::string SpaceContent::Md5(std::string_view bytes) {
  return engine::Md5Hex(bytes);
}

}  // namespace testing_support
