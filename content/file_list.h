#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace content {

// One entry of a file list's "files". Every value is text; a key that is missing or not text
// reads as empty.
struct FileEntry {
  bool is_object = false;
  std::optional<std::string> file;
  std::optional<std::string> md5;
  std::optional<std::string> size;
};

// A game space's file list: a JSON object with the content "version" and the "files" to check,
// in order. The list comes from the update server or the package, so nothing in it is trusted:
// the accessors below refuse what the flows cannot use, naming the list (`name`).
struct FileList {
  std::string name;
  std::optional<std::string> version;
  std::optional<std::vector<FileEntry>> files;

  // "version" read as a decimal number, so 1.10 is lower than 1.9. Throws std::runtime_error
  // when it is missing or not a decimal number written as text.
  double VersionNumber() const;
  // The entries; throws when "files" is missing or not an array.
  const std::vector<FileEntry>& Files() const;
  // An entry's text value; throws naming the entry when it is missing.
  static const std::string& Require(const std::optional<std::string>& value, const char* key,
                                    size_t index, const std::string& list_name);
};

// A content version as the shell compares it: digits with at most one point inside, white space
// around allowed, read as a decimal number that a double holds (so 1.10 is lower than 1.9).
// nullopt for anything else. hallpack checks the versions it writes with the same rule.
std::optional<double> ParseVersion(std::string_view text);

// Parses a whole text as a file list. Throws std::runtime_error naming the list when the text is
// not one JSON object.
FileList ParseFileList(std::string_view text, std::string name);
// The text up to its first line break.
std::string_view FirstLine(std::string_view text);
// The text without surrounding white space.
std::string Trim(std::string_view text);
// A decimal size in bytes ("1024", white space around allowed); nullopt for anything else.
std::optional<unsigned long long> ParseSize(std::string_view text);

}  // namespace content
