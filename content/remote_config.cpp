/*
 * Fetches the remote configuration and copies its values into the AppConst settings. OnConfig
 * waits for the request, logs the answer and hands it to ApplyRemoteConfig, which writes setting
 * by setting and throws at an unusable document. Only when that returns normally is the
 * continuation called.
 */
#include "content/remote_config.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

#include "content/update_settings.h"
#include "core/app_const.h"
#include "engine/log.h"
#include "engine/web/web_request.h"
#include "engine/world.h"

namespace content {
namespace {

// A text value, or nothing for a value of another kind.
std::string TextOrNothing(const nlohmann::json& value) {
  return value.is_string() ? value.get<std::string>() : std::string();
}

// The result refers into `document`, which must outlive it. A key that holds null counts as
// present.
const nlohmann::json& Required(const nlohmann::json& document, const char* key) {
  auto it = document.find(key);
  if (it == document.end())
    throw std::runtime_error(std::string("the remote configuration has no \"") + key + "\"");
  return *it;
}

// The document as logged: a long one is cut (at a character boundary) so that a server sending
// an endless answer cannot flood the log.
constexpr std::size_t kLoggedConfigBytes = 4096;

std::string Logged(const std::string& text) {
  if (text.size() <= kLoggedConfigBytes) return text;
  // text[cut] is the first byte left out; while it is a UTF-8 continuation byte, the cut moves
  // back. A three-byte character starting at offset 4095 is thus dropped whole, leaving 4095
  // bytes.
  std::size_t cut = kLoggedConfigBytes;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut) + " ... (" + std::to_string(text.size()) + " bytes in all)";
}

}  // namespace

void ApplyRemoteConfig(const std::string& text) {
  const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
  if (document.is_discarded() || !document.is_object())
    throw std::runtime_error("the remote configuration is not a JSON object");

  const nlohmann::json& update = Required(document, "openUpdateAndroid");
  core::AppConst::UpdateMode = update.is_string() && update.get<std::string>() == "1";

  auto mode = document.find("mode");
  if (mode != document.end() && mode->is_string() && mode->get<std::string>() == "Release") {
    if (engine::SceneObject* reporter = engine::World::Get().FindObject("Reporter"))
      engine::World::Get().Destroy(reporter);
  }

  // ServerLayout puts its own "/" after the base, so trailing ones are removed here. A value that
  // is not text becomes an empty base.
  std::string web_url = TextOrNothing(Required(document, "webUrl"));
  while (!web_url.empty() && web_url.back() == '/') web_url.pop_back();
  core::AppConst::WebUrl = web_url;

  auto loader = document.find("loader");
  // A missing "loader" keeps the earlier setting; one that is not text empties it.
  if (loader != document.end()) core::AppConst::Loader = TextOrNothing(*loader);
}

engine::Routine OnConfig(std::function<void()> then) {
  auto request = engine::WebRequest::Get(
      core::AppConst::InitUrl, UpdateSettings::WebOptions(UpdateSettings::max_config_bytes));
  co_await engine::Completion(request);
  if (!request->error().empty()) {
    engine::Log::Error(request->error());
    co_return;
  }
  const std::string text = request->text();
  engine::Log::Info(Logged(text));
  try {
    ApplyRemoteConfig(text);
  } catch (const std::exception& e) {
    engine::Log::Error(e.what());
    co_return;
  }
  // Outside the try, so that an exception from the continuation is not logged as a configuration
  // error.
  then();
}

}  // namespace content
