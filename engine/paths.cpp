/*
 * Keeps the folder paths in one instance, built on the first call of Get from the environment as
 * it is then. The setters are independent: changing the data folder afterwards does not move the
 * other two.
 */
#include "engine/paths.h"

#include <cstdlib>

namespace engine {
namespace {
// "/data//" becomes "/data", but "/" stays, because the last character is never removed.
std::string WithoutTrailingSlash(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

std::string UserDataFolder() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg);
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::string(home) + "/.local/share";
  return "/tmp";
}
}  // namespace

Paths& Paths::Get() {
  static Paths paths;
  return paths;
}

Paths::Paths()
    : data_folder_(UserDataFolder() + "/hallshell"),
      persistent_folder_(data_folder_ + "/persistent"),
      shipped_content_folder_(data_folder_ + "/StreamingAssets") {}

void Paths::set_data_folder(std::string folder) {
  data_folder_ = WithoutTrailingSlash(std::move(folder));
}
void Paths::set_persistent_folder(std::string folder) {
  persistent_folder_ = WithoutTrailingSlash(std::move(folder));
}
void Paths::set_shipped_content_folder(std::string folder) {
  shipped_content_folder_ = WithoutTrailingSlash(std::move(folder));
}

}  // namespace engine
