#include "engine/prefs.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/log.h"

namespace engine {

Prefs& Prefs::Get() {
  static Prefs prefs;
  return prefs;
}

void Prefs::Open(const std::filesystem::path& file) {
  std::lock_guard lock(mutex_);
  file_ = file;
  // Values set before opening are dropped, not merged into the file.
  values_.clear();
  std::ifstream in(file, std::ios::binary);
  if (!in) return;
  try {
    auto doc = nlohmann::json::parse(in);
    // Each entry looks like {"type": "int", "value": 3}. The type is stored because JSON alone
    // would not tell an int from a float such as 3.0 reliably. Entries of an unknown type are
    // skipped.
    for (auto& [key, entry] : doc.items()) {
      const std::string type = entry.at("type");
      if (type == "int")
        values_[key] = entry.at("value").get<int>();
      else if (type == "float")
        values_[key] = entry.at("value").get<float>();
      else if (type == "string")
        values_[key] = entry.at("value").get<std::string>();
    }
  } catch (const std::exception& e) {
    Log::Warning("preferences at " + file.string() +
                 " are unreadable and start empty: " + e.what());
    // One bad entry throws out of the loop, so the entries read before it are discarded too.
    values_.clear();
  }
}

// The stored type must match exactly, with no conversion: after SetInt("volume", 1),
// GetFloat("volume", 0.5f) returns 0.5. The other getters follow the same rule.
int Prefs::GetInt(const std::string& key, int fallback) const {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  return it != values_.end() && std::holds_alternative<int>(it->second) ? std::get<int>(it->second)
                                                                        : fallback;
}

float Prefs::GetFloat(const std::string& key, float fallback) const {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  return it != values_.end() && std::holds_alternative<float>(it->second)
             ? std::get<float>(it->second)
             : fallback;
}

std::string Prefs::GetString(const std::string& key, const std::string& fallback) const {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  return it != values_.end() && std::holds_alternative<std::string>(it->second)
             ? std::get<std::string>(it->second)
             : fallback;
}

void Prefs::SetInt(const std::string& key, int value) {
  // Takes no lock here, because Set locks the mutex and it is not recursive.
  Set(key, value);
}
void Prefs::SetFloat(const std::string& key, float value) {
  Set(key, value);
}
void Prefs::SetString(const std::string& key, const std::string& value) {
  Set(key, value);
}

bool Prefs::HasKey(const std::string& key) const {
  std::lock_guard lock(mutex_);
  return values_.count(key) > 0;
}

void Prefs::DeleteKey(const std::string& key) {
  std::lock_guard lock(mutex_);
  // Deleting a key that is not there leaves the file untouched.
  if (values_.erase(key)) Save();
}

void Prefs::DeleteAll() {
  std::lock_guard lock(mutex_);
  values_.clear();
  Save();
}

void Prefs::Set(const std::string& key, Value value) {
  std::lock_guard lock(mutex_);
  values_[key] = std::move(value);
  Save();
}

void Prefs::Save() const {
  if (file_.empty()) return;
  nlohmann::json doc = nlohmann::json::object();
  for (auto& entry : values_) {
    const std::string& key = entry.first;
    std::visit(
        [&](auto& v) {
          using T = std::decay_t<decltype(v)>;
          const char* type = std::is_same_v<T, int>     ? "int"
                             : std::is_same_v<T, float> ? "float"
                                                        : "string";
          doc[key] = {{"type", type}, {"value", v}};
        },
        entry.second);
  }
  std::error_code ec;
  std::filesystem::create_directories(file_.parent_path(), ec);
  auto temporary = file_;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << doc.dump();
    if (!out.flush()) {
      Log::Error("cannot write preferences to " + temporary.string());
      // Leaves before the rename, so a failed write keeps the previous file.
      return;
    }
  }
  std::filesystem::rename(temporary, file_, ec);
  if (ec) Log::Error("cannot replace preferences at " + file_.string() + ": " + ec.message());
}

ScopedPrefs::ScopedPrefs() {
  Prefs& prefs = Prefs::Get();
  std::lock_guard lock(prefs.mutex_);
  file_ = prefs.file_;
  values_ = prefs.values_;
}

ScopedPrefs::~ScopedPrefs() {
  Prefs& prefs = Prefs::Get();
  std::lock_guard lock(prefs.mutex_);
  prefs.file_ = std::move(file_);
  prefs.values_ = std::move(values_);
}

}  // namespace engine
