#include "app/input_script.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace app {
namespace {

using Json = nlohmann::json;
using Kind = engine::InputEvent::Kind;

glm::vec2 ReadPair(const Json& value, const std::string& what) {
  if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number())
    throw std::invalid_argument(what + " needs [x, y], two numbers");
  const glm::vec2 pair(value[0].get<double>(), value[1].get<double>());
  if (!std::isfinite(pair.x) || !std::isfinite(pair.y))
    throw std::invalid_argument(what + " needs finite numbers");
  return pair;
}

engine::Key ReadKey(const Json& value, const std::string& what) {
  if (value.is_string())
    if (const auto key = engine::ParseKey(value.get<std::string>())) return *key;
  std::string names;
  for (size_t i = 0; i < engine::kKeyCount; ++i)
    names += (i ? ", " : "") + std::string(engine::KeyName(static_cast<engine::Key>(i)));
  throw std::invalid_argument(what + " needs a key name (" + names + ")");
}

std::string ReadText(const Json& value, const std::string& what) {
  if (!value.is_string()) throw std::invalid_argument(what + " needs a text");
  return value.get<std::string>();
}

// The events one entry may name; "key" is a key going down and up in the same frame.
std::vector<TimedInput> ReadEntry(const Json& entry) {
  if (!entry.is_object()) throw std::invalid_argument("not an object");
  const auto at = entry.find("at");
  if (at == entry.end() || !at->is_number())
    throw std::invalid_argument("\"at\" needs the time in seconds");
  const double time = at->get<double>();
  if (!std::isfinite(time) || time < 0)
    throw std::invalid_argument("\"at\" needs a time of 0 seconds or more");

  static const std::pair<const char*, Kind> kPointer[] = {{"tap", Kind::Tap},
                                                          {"press", Kind::PointerDown},
                                                          {"move", Kind::PointerMove},
                                                          {"release", Kind::PointerUp}};
  std::vector<engine::InputEvent> events;
  std::string named;
  for (const auto& item : entry.items()) {
    // Plain references: the lambda below captures `field` (clang cannot capture a binding).
    const std::string& field = item.key();
    const auto& value = item.value();
    if (field == "at" || field == "cursor") continue;
    if (!named.empty())
      throw std::invalid_argument("\"" + named + "\" and \"" + field + "\" in one entry");
    named = field;
    const std::string what = "\"" + field + "\"";
    const auto pointer = std::find_if(std::begin(kPointer), std::end(kPointer),
                                      [&](const auto& p) { return field == p.first; });
    if (pointer != std::end(kPointer)) {
      events.push_back(engine::InputEvent::Pointer(pointer->second, ReadPair(value, what)));
    } else if (field == "scroll") {
      events.push_back(engine::InputEvent::ScrollBy(ReadPair(value, what)));
    } else if (field == "key") {
      const engine::Key key = ReadKey(value, what);
      events.push_back(engine::InputEvent::KeyChange(key, true));
      events.push_back(engine::InputEvent::KeyChange(key, false));
    } else if (field == "key_down" || field == "key_up") {
      events.push_back(engine::InputEvent::KeyChange(ReadKey(value, what), field == "key_down"));
    } else if (field == "text") {
      events.push_back(engine::InputEvent::Typed(ReadText(value, what)));
    } else if (field == "composition") {
      const auto cursor = entry.find("cursor");
      if (cursor != entry.end() && !cursor->is_number_integer())
        throw std::invalid_argument("\"cursor\" needs a whole number");
      events.push_back(engine::InputEvent::Composing(
          ReadText(value, what), cursor != entry.end() ? cursor->get<int>() : 0));
    } else {
      throw std::invalid_argument("unknown event \"" + field + "\"");
    }
  }
  if (events.empty()) throw std::invalid_argument("no event");
  if (entry.contains("cursor") && named != "composition")
    throw std::invalid_argument("\"cursor\" belongs to \"composition\"");
  std::vector<TimedInput> timed;
  for (auto& event : events) timed.push_back({time, std::move(event)});
  return timed;
}

}  // namespace

std::vector<TimedInput> ParseInputScript(const std::string& text, const std::string& name) {
  Json document;
  try {
    document = Json::parse(text);
  } catch (const Json::exception& e) {
    // A syntax error, or a number too large for any type (out of range).
    throw InputScriptError(name + ": not JSON (" + e.what() + ")");
  }
  if (!document.is_array()) throw InputScriptError(name + ": not a JSON list of events");
  std::vector<TimedInput> events;
  for (size_t i = 0; i < document.size(); ++i) {
    try {
      for (auto& event : ReadEntry(document[i])) events.push_back(std::move(event));
    } catch (const std::exception& e) {
      std::string shown = document[i].dump();
      if (shown.size() > 80) shown = shown.substr(0, 77) + "...";
      throw InputScriptError(name + ": entry " + std::to_string(i + 1) + " " + shown + ": " +
                             e.what());
    }
  }
  std::stable_sort(events.begin(), events.end(),
                   [](const TimedInput& a, const TimedInput& b) { return a.at < b.at; });
  return events;
}

std::vector<TimedInput> LoadInputScript(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw InputScriptError(path + ": cannot be read");
  std::ostringstream text;
  text << in.rdbuf();
  return ParseInputScript(text.str(), path);
}

void InputPlayback::DeliverDue(double frame_time) {
  // A tolerance so that a time written as a frame's time (1.5 at 30 frames a second) is that
  // frame's although the clock adds up steps in floating point.
  constexpr double kTolerance = 1e-6;
  while (next_ < events_.size() && events_[next_].at <= frame_time + kTolerance)
    engine::Deliver(events_[next_++].event);
}

}  // namespace app
