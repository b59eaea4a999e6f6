#pragma once

#include <string>

namespace engine {

// The application's folders. The player sets them from its options; the defaults follow the
// user's data folder ($XDG_DATA_HOME or ~/.local/share, then "hallshell").
class Paths {
 public:
  static Paths& Get();

  // The application data folder (no trailing "/").
  const std::string& data_folder() const { return data_folder_; }
  void set_data_folder(std::string folder);
  // The writable per-user storage folder of a phone (no trailing "/").
  const std::string& persistent_folder() const { return persistent_folder_; }
  void set_persistent_folder(std::string folder);
  // The folder of content shipped with the application (no trailing "/").
  const std::string& shipped_content_folder() const { return shipped_content_folder_; }
  void set_shipped_content_folder(std::string folder);

 private:
  Paths();
  std::string data_folder_;
  std::string persistent_folder_;
  std::string shipped_content_folder_;
};

// The folders as they were when the object was made, given back when it goes; the code in
// between (a test, say) sets them as it likes.
class ScopedPaths {
 public:
  ScopedPaths() : saved_(Paths::Get()) {}
  ~ScopedPaths() { Paths::Get() = saved_; }
  ScopedPaths(const ScopedPaths&) = delete;
  ScopedPaths& operator=(const ScopedPaths&) = delete;

 private:
  Paths saved_;
};

}  // namespace engine
