#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// A game space's content as the content build lays it out: its files and the one-line file
// list naming each with its MD5 and size.
class SpaceContent {
 public:
  struct File {
    std::string name;
    std::string bytes;
  };

  SpaceContent(std::string space, std::string version)
      : space_(std::move(space)), version_(std::move(version)) {}

  SpaceContent& Add(std::string name, std::string bytes);
  const std::string& space() const { return space_; }
  const std::vector<File>& files() const { return files_; }
  // {"version":"<v>","files":[{"file":...,"md5":...,"size":...}, ...]}, one line.
  std::string ListText() const;
  // Writes the files and the list "<space>.txt" into `folder`.
  void WriteTo(const std::filesystem::path& folder) const;
  // Writes the space where the update server keeps it: <root>/<platform>/<space>/.
  void Publish(const std::filesystem::path& root, const std::string& platform = "Android") const {
    WriteTo(root / platform / space_);
  }

  static std::string Md5(std::string_view bytes);

 private:
  std::string space_;
  std::string version_;
  std::vector<File> files_;
};

}  // namespace testing_support
