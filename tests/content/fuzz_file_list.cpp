// Fuzz target: arbitrary bytes read as a file list the way both updaters read one: the whole
// text (the server's copy) and its first line (the local copy), then the version, every entry's
// values, its size and whether its path stays inside the space folder.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "content/file_list.h"
#include "engine/bundle/safe_path.h"

namespace {

void Read(std::string_view text) {
  try {
    const content::FileList list = content::ParseFileList(text, "Lobby.txt");
    try {
      list.VersionNumber();
    } catch (const std::runtime_error&) {
    }
    const auto& files = list.Files();
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (!files[i].is_object) continue;
      try {
        engine::UnsafeRelativePathReason(
            content::Trim(content::FileList::Require(files[i].file, "file", i, list.name)));
        content::Trim(content::FileList::Require(files[i].md5, "md5", i, list.name));
        content::ParseSize(content::FileList::Require(files[i].size, "size", i, list.name));
      } catch (const std::runtime_error&) {
      }
    }
  } catch (const std::runtime_error&) {
    // refused with a reason naming the list
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Read(text);
  Read(content::FirstLine(text));
  return 0;
}
