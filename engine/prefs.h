#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <variant>

namespace engine {

// The persistent key-value store. Every change is written at once, atomically (a temporary file
// renamed over the old one), so a killed process never leaves a half-written store.
class Prefs {
 public:
  static Prefs& Get();

  // Loads the store kept at `file` (a missing file is an empty store). Until opened, the store
  // lives in memory only. An unreadable or corrupt file is logged and starts empty.
  void Open(const std::filesystem::path& file);

  int GetInt(const std::string& key, int fallback = 0) const;
  float GetFloat(const std::string& key, float fallback = 0) const;
  std::string GetString(const std::string& key, const std::string& fallback = {}) const;
  void SetInt(const std::string& key, int value);
  void SetFloat(const std::string& key, float value);
  void SetString(const std::string& key, const std::string& value);
  bool HasKey(const std::string& key) const;
  void DeleteKey(const std::string& key);
  void DeleteAll();

 private:
  friend class ScopedPrefs;
  using Value = std::variant<int, float, std::string>;
  void Set(const std::string& key, Value value);
  void Save() const;  // caller holds the lock

  mutable std::mutex mutex_;
  std::filesystem::path file_;
  std::map<std::string, Value> values_;
};

// The store as it was when the object was made, its file and its values, given back when it
// goes: code that opens a store of its own for a while (a test, say) leaves the process's store as
// it found it. The values come back in memory only; nothing is written.
class ScopedPrefs {
 public:
  ScopedPrefs();
  ~ScopedPrefs();
  ScopedPrefs(const ScopedPrefs&) = delete;
  ScopedPrefs& operator=(const ScopedPrefs&) = delete;

 private:
  std::filesystem::path file_;
  std::map<std::string, Prefs::Value> values_;
};

}  // namespace engine
