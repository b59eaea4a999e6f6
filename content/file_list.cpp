/*
 * Turns the text of a file list into a FileList and reads the numbers written as text inside it.
 * Parsing refuses only a text that is not a JSON object; a missing or mistyped value is kept as an
 * empty optional and throws later, when VersionNumber, Files or Require is asked for it.
 * ParseVersion and ParseSize instead answer nullopt and leave the reaction to the caller.
 */
#include "content/file_list.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <charconv>
#include <stdexcept>

namespace content {
namespace {

std::optional<std::string> TextValue(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// Needed ahead of from_chars, which by itself would also take "-1", "1e5" or "inf". Digits must
// stand on both sides of a point: "1.10" and "7" pass, while ".5", "5." and "1.2.3" do not.
bool IsDecimal(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
  if (i == 0) return false;
  if (i == text.size()) return true;
  if (text[i] != '.' || i + 1 == text.size()) return false;
  for (++i; i < text.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  return true;
}

}  // namespace

std::optional<double> ParseVersion(std::string_view text) {
  const std::string trimmed = Trim(text);
  double number = 0;
  if (!IsDecimal(trimmed) ||
      std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), number).ec != std::errc())
    return std::nullopt;
  return number;
}

double FileList::VersionNumber() const {
  if (!version) throw std::runtime_error(name + " has no text \"version\"");
  const std::optional<double> number = ParseVersion(*version);
  if (!number)
    throw std::runtime_error(name + " has the version \"" + *version +
                             "\", which is not a decimal number");
  return *number;
}

const std::vector<FileEntry>& FileList::Files() const {
  if (!files) throw std::runtime_error(name + " has no array \"files\"");
  return *files;
}

const std::string& FileList::Require(const std::optional<std::string>& value, const char* key,
                                     size_t index, const std::string& list_name) {
  if (!value)
    throw std::runtime_error("entry " + std::to_string(index) + " of " + list_name +
                             " has no text \"" + key + "\"");
  return *value;
}

FileList ParseFileList(std::string_view text, std::string name) {
  const nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object())
    throw std::runtime_error(name + " is not a JSON object");
  FileList list;
  list.name = std::move(name);
  list.version = TextValue(parsed, "version");
  auto files = parsed.find("files");
  if (files != parsed.end() && files->is_array()) {
    // An empty array gives an engaged, empty vector, which Files accepts; only a missing or
    // non-array "files" leaves it unset.
    list.files.emplace();
    list.files->reserve(files->size());
    for (const auto& item : *files) {
      FileEntry entry;
      // An item that is not an object still gets an entry, with is_object false, so that an
      // entry's index stays its position in the JSON array.
      entry.is_object = item.is_object();
      if (entry.is_object) {
        entry.file = TextValue(item, "file");
        entry.md5 = TextValue(item, "md5");
        entry.size = TextValue(item, "size");
      }
      list.files->push_back(std::move(entry));
    }
  }
  return list;
}

std::string_view FirstLine(std::string_view text) {
  const size_t end = text.find_first_of("\r\n");
  return end == std::string_view::npos ? text : text.substr(0, end);
}

std::string Trim(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return std::string(text.substr(begin, end - begin));
}

std::optional<unsigned long long> ParseSize(std::string_view text) {
  const std::string trimmed = Trim(text);
  unsigned long long value = 0;
  const auto [end, ec] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
  // Requiring the parse to end at the last character refuses "12 kb", where it stops after 12; a
  // number too large for the type fails through ec.
  if (trimmed.empty() || ec != std::errc() || end != trimmed.data() + trimmed.size())
    return std::nullopt;
  return value;
}

}  // namespace content
