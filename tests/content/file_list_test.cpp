/*
 * Checks how file lists are parsed and how server addresses and space names are formed, without
 * any disk or network. ParseFileList accepts a JSON object and leaves much of the checking to
 * later calls, so errors appear when the version, the files or a required value is asked for. The
 * second argument of ParseFileList names the list in those errors.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ctime>
#include <stdexcept>

#include "content/file_list.h"
#include "content/space_locations.h"

namespace {

using content::FileList;
using content::ParseFileList;
using content::ServerLayout;
using testing::HasSubstr;

TEST(FileListTest, VersionsReadAsDecimalNumbers) {
  struct Case {
    const char* version;
    double number;
  };
  // Versions compare as numbers, not part by part: "1.10" reads as 1.1 and is therefore older than
  // "1.9". Blanks around the number are dropped.
  for (const Case& c :
       {Case{"1.9", 1.9}, Case{"1.10", 1.1}, Case{" 2 ", 2.0}, Case{"0.05", 0.05}}) {
    const FileList list = ParseFileList(std::string(R"({"version":")") + c.version + R"("})", "l");
    EXPECT_DOUBLE_EQ(list.VersionNumber(), c.number) << c.version;
  }
  for (const char* bad : {R"({"version":"1.2.3"})", R"({"version":"v2"})", R"({"version":"1."})",
                          R"({"version":"-1"})", R"({"version":2})", R"({})"}) {
    const FileList list = ParseFileList(bad, "the server's Lobby.txt");
    // The inner catch checks that the message names the list, then throws again so that the outer
    // macro still sees the exception type.
    EXPECT_THROW(
        {
          try {
            list.VersionNumber();
          } catch (const std::runtime_error& e) {
            EXPECT_THAT(e.what(), HasSubstr("the server's Lobby.txt")) << bad;
            throw;
          }
        },
        std::runtime_error)
        << bad;
  }
}

TEST(FileListTest, EntriesKeepTextValuesOnlyAndOtherKeysAreIgnored) {
  const FileList list = ParseFileList(
      R"({"version":"1","extra":true,"files":[{"file":"a","md5":"m","size":"3","x":1},
          {"file":7,"md5":"m"},"text"]})",
      "l");
  ASSERT_EQ(list.Files().size(), 3u);
  EXPECT_EQ(list.Files()[0].file, "a");
  EXPECT_EQ(list.Files()[0].size, "3");
  EXPECT_FALSE(list.Files()[1].file.has_value()) << "a number is not a text";
  EXPECT_FALSE(list.Files()[2].is_object);
  // The index is passed along with the key, so the entry at fault can be identified. Entry 1 holds
  // a number where a text is needed and counts as having no value.
  EXPECT_THROW(FileList::Require(list.Files()[1].file, "file", 1, "l"), std::runtime_error);
  // A list without files still parses, as the version cases above need; it is Files that throws.
  EXPECT_THROW(ParseFileList(R"({"version":"1"})", "l").Files(), std::runtime_error);
  EXPECT_THROW(ParseFileList("[1,2]", "l"), std::runtime_error);
  EXPECT_THROW(ParseFileList(R"({"version":"1"} trailing)", "l"), std::runtime_error);
}

TEST(FileListTest, OnlyTheFirstLineOfALocalListCounts) {
  EXPECT_EQ(content::FirstLine("{\"a\":1}\r\nmore"), "{\"a\":1}");
  EXPECT_EQ(content::FirstLine("{\"a\":1}\nmore"), "{\"a\":1}");
  EXPECT_EQ(content::FirstLine("single"), "single");
  EXPECT_EQ(content::FirstLine(""), "");
}

// Blanks around the digits are accepted, but signs, fractions, hexadecimal and trailing letters
// give no value.
TEST(FileListTest, SizesAreDecimalBytes) {
  EXPECT_EQ(content::ParseSize(" 1024 "), 1024u);
  EXPECT_EQ(content::ParseSize("0"), 0u);
  for (const char* bad : {"", "12a", "-1", "1.5", "0x10"})
    EXPECT_FALSE(content::ParseSize(bad).has_value()) << bad;
}

TEST(ServerLayoutTest, FormsTheListAndFileLocations) {
  const ServerLayout layout("https://cdn.example/hall", "Android", "20241523101530");
  EXPECT_EQ(layout.ListLocation("Lobby"),
            "https://cdn.example/hall/Android/Lobby/Lobby.txt?v=20241523101530");
  EXPECT_EQ(layout.FileLocation("Lobby", "lua/lua_main.bundle"),
            "https://cdn.example/hall/Android/Lobby/lua/lua_main.bundle?v=20241523101530");
  // The slash between folders stays as it is, while the blank becomes %20 and the character its
  // three UTF-8 bytes.
  EXPECT_EQ(layout.FileLocation("Lobby", "a b/牌.png"),
            "https://cdn.example/hall/Android/Lobby/a%20b/%E7%89%8C.png?v=20241523101530")
      << "bytes a URL cannot carry are percent-encoded";
  EXPECT_EQ(content::PlatformFolder(1), "Android");
  EXPECT_EQ(content::PlatformFolder(0), "Android");
  EXPECT_EQ(content::PlatformFolder(2), "iOS");
}

TEST(ServerLayoutTest, TheTokenIsYearMinuteDayTwelveHourMinuteSecond) {
  std::tm t{};
  t.tm_year = 2024 - 1900;
  t.tm_mon = 6;
  t.tm_mday = 5;
  t.tm_hour = 15;
  t.tm_min = 7;
  t.tm_sec = 9;
  // Hour 15 is written as 03 and every field is padded to two digits. Hours 0 and 12 both give 12
  // below, so tokens taken twelve hours apart can be equal.
  EXPECT_EQ(content::VersionToken(t), "20240705030709");
  t.tm_hour = 0;
  EXPECT_EQ(content::VersionToken(t), "20240705120709");
  t.tm_hour = 12;
  EXPECT_EQ(content::VersionToken(t), "20240705120709");
  // Four digits for the year and two for each of the other five fields make 14.
  EXPECT_EQ(ServerLayout::ForThisRun().token().size(), 14u);
}

// An empty reason means the name is accepted. Backslash and colon are refused too, not only the
// forward slash.
TEST(SpaceNameTest, ASpaceIsOnePlainFolderName) {
  for (const char* good : {"Lobby", "Game_1", "ddz-2"})
    EXPECT_EQ(content::UnsafeSpaceNameReason(good), "") << good;
  for (const char* bad : {"", ".", "..", "a/b", "/a", "a\\b", "c:x"})
    EXPECT_NE(content::UnsafeSpaceNameReason(bad), "") << bad;
}

}  // namespace
