#include "core/app_const.h"

#include <cctype>
#include <cstdlib>

#include "core/util.h"
#include "engine/bundle/bundle_format.h"
#include "engine/device.h"
#include "engine/log.h"
#include "engine/paths.h"

namespace core {

const std::string AppConst::ExtName{engine::kBundleExtension};

void AppConst::InitializeDerived() {
  if (derived_initialized) return;
  derived_initialized = true;
  const std::string& version_text = engine::Device::Get().app_version();
  Version = ParseVersion(version_text);
  if (!Version)
    engine::Log::Warning("the application version \"" + version_text +
                         "\" is not a decimal number; Version is left undefined");
  buildVersion = Version;
  const std::string id = engine::Device::Get().unique_identifier();
  MobileMachine = Util::MD5(id.substr(0, 32));
}

void AppConst::SetUpdateServer(const std::string& base) {
  std::string trimmed = base;
  while (!trimmed.empty() && trimmed.back() == '/') trimmed.pop_back();
  // With the trailing slashes gone, the appended path gets exactly one: "srv//" gives "srv" and
  // "srv/AppInit.txt".
  WebUrl = trimmed;
  InitUrl = trimmed + "/AppInit.txt";
}

std::string AppConst::FrameworkRoot() {
  return engine::Paths::Get().data_folder() + "/LuaScripts";
}

std::optional<float> AppConst::ParseVersion(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
  if (i == 0) return std::nullopt;
  if (i < text.size() && text[i] == '.') {
    size_t j = i + 1;
    while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
    // The point counts only when a digit follows: "1.8.2" moves i to 3 and reads 1.8, "2.x" leaves
    // it at 1 and reads 2.
    if (j > i + 1) i = j;
  }
  return std::strtof(text.substr(0, i).c_str(), nullptr);
}

}  // namespace core
