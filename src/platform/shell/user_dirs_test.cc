/*
 * Checks the parser and the defaults on plain strings with a made-up home, and UserDirectory on
 * real files inside a TemporaryHome. The parser tests cover single lines first, then how lines act
 * on each other, then an empty home.
 */
#include "platform/shell/user_dirs.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/shell/temporary_home_for_tests.h"

namespace ctxmgr::shell {
namespace {

TEST(ParseUserDirs, ReadsTheLinesTheDesktopWritesAndSkipsTheRest) {
  struct Case {
    const char* line;
    const char* name;  // null: the line is skipped
    const char* path;
  } cases[] = {
      {"XDG_PICTURES_DIR=\"$HOME/Pictures\"", "PICTURES", "/h/Pictures"},
      {"XDG_MUSIC_DIR=\"/srv/music\"", "MUSIC", "/srv/music"},
      {"XDG_DESKTOP_DIR=\"$HOME/\"", "DESKTOP", "/h"},
      {"XDG_DESKTOP_DIR=\"$HOME\"", "DESKTOP", "/h"},
      {"XDG_VIDEOS_DIR=\"$HOME/My\\ Videos\\\"x\"", "VIDEOS", "/h/My Videos\"x"},
      {"  XDG_DOCUMENTS_DIR = \"$HOME/D\"   # mine", "DOCUMENTS", "/h/D"},
      {"XDG_DOWNLOAD_DIR=\"$HOME/Downloads/\"\r", "DOWNLOAD", "/h/Downloads"},
      {"XDG_PICTURES_DIR=\"Pictures\"", nullptr, nullptr},         // relative
      {"XDG_PICTURES_DIR=\"$HOMEX/Pictures\"", nullptr, nullptr},  // not $HOME
      {"XDG_PICTURES_DIR=$HOME/Pictures", nullptr, nullptr},       // unquoted
      {"XDG_PICTURES_DIR=\"$HOME/Pictures", nullptr, nullptr},     // unclosed
      {"XDG_PICTURES_DIR=\"$HOME/P\" rm -rf", nullptr, nullptr},   // trailing words
      {"PICTURES_DIR=\"/p\"", nullptr, nullptr},                   // no prefix
      {"XDG__DIR=\"/p\"", nullptr, nullptr},                       // empty name
      {"XDG_PICTURES=\"/p\"", nullptr, nullptr},                   // no suffix
      {"# XDG_PICTURES_DIR=\"/p\"", nullptr, nullptr},             // comment
      {"", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    const UserDirs dirs = ParseUserDirs(c.line, "/h");
    if (c.name == nullptr) {
      EXPECT_TRUE(dirs.empty()) << c.line;
      continue;
    }
    // Asserted, not just expected, because begin() of an empty map must not be dereferenced.
    ASSERT_EQ(dirs.size(), 1U) << c.line;
    EXPECT_EQ(dirs.begin()->first, c.name) << c.line;
    EXPECT_EQ(dirs.begin()->second, c.path) << c.line;
  }
}

TEST(ParseUserDirs, KeepsGoodLinesAroundBadOnesAndTheLastLineWins) {
  // The third line opens a quote and ends in a backslash, yet neither reaches into the next line,
  // because the text is split at newlines first. The last line counts without a newline.
  const UserDirs dirs = ParseUserDirs(
      "# written by hand\n"
      "XDG_PICTURES_DIR=\"$HOME/Old\"\n"
      "garbage \"\\\n"
      "XDG_MUSIC_DIR=\"$HOME/Music\"\n"
      "XDG_PICTURES_DIR=\"$HOME/New\"",
      "/h");
  EXPECT_EQ(dirs, (UserDirs{{"MUSIC", "/h/Music"}, {"PICTURES", "/h/New"}}));
}

TEST(ParseUserDirs, AHomeRelativeValueNeedsAHome) {
  EXPECT_TRUE(ParseUserDirs("XDG_PICTURES_DIR=\"$HOME/P\"", "").empty());
  // An absolute value does not use the home, so it is kept even when there is none.
  EXPECT_EQ(ParseUserDirs("XDG_PICTURES_DIR=\"/p\"", "").at("PICTURES"), "/p");
}

TEST(DefaultUserDirectory, GivesTheUsualFoldersAndHomeForOtherNames) {
  EXPECT_EQ(DefaultUserDirectory("PICTURES", "/h"), "/h/Pictures");
  // A home with a trailing slash, or the root itself, must not lead to a double slash.
  EXPECT_EQ(DefaultUserDirectory("DOCUMENTS", "/h/"), "/h/Documents");
  EXPECT_EQ(DefaultUserDirectory("DOWNLOAD", "/"), "/Downloads");
  EXPECT_EQ(DefaultUserDirectory("SOMETHING", "/h"), "/h");
  EXPECT_EQ(DefaultUserDirectory("PICTURES", ""), "");
}

TEST(UserDirectory, ReadsTheFileUnderTheConfigHomeElseTheDefault) {
  TemporaryHome home;
  EXPECT_EQ(UserDirectory("PICTURES"), home.path() + "/Pictures");  // no file yet
  home.WriteUserDirs("XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
  EXPECT_EQ(UserDirectory("PICTURES"), home.path() + "/Bilder");
  EXPECT_EQ(UserDirectory("MUSIC"), home.path() + "/Music");  // not in the file

  // A relative XDG_CONFIG_HOME is ignored; an absolute one is where the file is looked for.
  home.Set("XDG_CONFIG_HOME", ".config");
  EXPECT_EQ(UserDirectory("PICTURES"), home.path() + "/Bilder");
  // No file exists there, so the default comes back, still below the home and not below the config
  // directory.
  home.Set("XDG_CONFIG_HOME", home.path() + "/elsewhere");
  EXPECT_EQ(UserDirectory("PICTURES"), home.path() + "/Pictures");
}

TEST(UserDirectory, IgnoresAFileTooLargeToBeOne) {
  TemporaryHome home;
  // The first line alone would give Bilder, but 70 KiB of '#' take the file past the 64 KiB limit,
  // so none of it is used.
  home.WriteUserDirs("XDG_PICTURES_DIR=\"$HOME/Bilder\"\n" + std::string(70 * 1024, '#'));
  EXPECT_EQ(UserDirectory("PICTURES"), home.path() + "/Pictures");
}

}  // namespace
}  // namespace ctxmgr::shell
