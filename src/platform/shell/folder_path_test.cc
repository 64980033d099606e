/*
 * Checks SpecialFolderPath against real directories on disk, with a TemporaryHome giving each test
 * an empty home of its own. Expected paths are built from home.path(), so they hold wherever the
 * temporary directory lies. Plain, create and do-not-verify requests are told apart by what exists
 * before and after a call.
 */
#include "platform/shell/folder_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "platform/shell/csidl.h"
#include "platform/shell/temporary_home_for_tests.h"

namespace ctxmgr::shell {
namespace {

TEST(SpecialFolderPath, MapsFolderNumbersToTheUsersDirectories) {
  TemporaryHome home;
  home.WriteUserDirs("XDG_PICTURES_DIR=\"$HOME/Bilder\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
  // The file names only Pictures and Documents, so the other user directories show their defaults,
  // and both documents numbers must give the same path. The empty suffix stands for the home
  // itself.
  struct Case {
    int folder;
    std::string below_home;
  } cases[] = {
      {CSIDL_MYPICTURES, "/Bilder"},
      {CSIDL_PERSONAL, "/Dokumente"},
      {CSIDL_MYDOCUMENTS, "/Dokumente"},
      {CSIDL_MYMUSIC, "/Music"},
      {CSIDL_MYVIDEO, "/Videos"},
      {CSIDL_DESKTOPDIRECTORY, "/Desktop"},
      {CSIDL_TEMPLATES, "/Templates"},
      {CSIDL_APPDATA, "/.config"},
      {CSIDL_STARTUP, "/.config/autostart"},
      {CSIDL_LOCAL_APPDATA, "/.local/share"},
      {CSIDL_PROGRAMS, "/.local/share/applications"},
      {CSIDL_INTERNET_CACHE, "/.cache"},
      {CSIDL_PROFILE, ""},
  };
  for (const auto& c : cases) {
    const std::string expected = home.path() + c.below_home;
    // The order matters: the path is asked for unverified, then created, and only then can the
    // plain call find every folder in place.
    EXPECT_EQ(SpecialFolderPath(c.folder | CSIDL_FLAG_DONT_VERIFY), expected) << c.folder;
    EXPECT_EQ(SpecialFolderPath(c.folder | CSIDL_FLAG_CREATE), expected) << c.folder;
    EXPECT_TRUE(std::filesystem::is_directory(expected)) << c.folder;
    EXPECT_EQ(SpecialFolderPath(c.folder), expected) << c.folder;  // exists now
  }
}

TEST(SpecialFolderPath, GivesAMissingFolderOnlyWhenAskedToCreateItOrNotToVerify) {
  TemporaryHome home;
  const std::string pictures = home.path() + "/Pictures";
  EXPECT_EQ(SpecialFolderPath(CSIDL_MYPICTURES), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(pictures));
  EXPECT_EQ(SpecialFolderPath(CSIDL_MYPICTURES | CSIDL_FLAG_DONT_VERIFY), pictures);
  EXPECT_FALSE(std::filesystem::exists(pictures));
  EXPECT_EQ(SpecialFolderPath(CSIDL_MYPICTURES | CSIDL_FLAG_CREATE), pictures);
  EXPECT_TRUE(std::filesystem::is_directory(pictures));
}

TEST(SpecialFolderPath, CreatesMissingParentsAndKeepsBaseDirectoriesPrivate) {
  TemporaryHome home;
  home.WriteUserDirs("XDG_PICTURES_DIR=\"$HOME/a/b/c\"\n");
  EXPECT_EQ(SpecialFolderPath(CSIDL_MYPICTURES | CSIDL_FLAG_CREATE), home.path() + "/a/b/c");
  EXPECT_TRUE(std::filesystem::is_directory(home.path() + "/a/b/c"));

  ASSERT_TRUE(SpecialFolderPath(CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE).has_value());
  struct stat info {};
  ASSERT_EQ(stat((home.path() + "/.local/share").c_str(), &info), 0);
  // The mask drops the file-type bits and leaves the permissions: 0700, where a plain mkdir under
  // the common umask 022 would leave 0755.
  EXPECT_EQ(info.st_mode & 0777, 0700U);
}

TEST(SpecialFolderPath, FailsWhenTheFolderCannotBeCreated) {
  TemporaryHome home;
  // A file where a parent directory should be.
  home.WriteUserDirs("XDG_PICTURES_DIR=\"$HOME/.config/user-dirs.dirs/Pictures\"\n");
  // WriteUserDirs has put a regular file at the very path named as the parent, so no directory can
  // be made below it.
  EXPECT_EQ(SpecialFolderPath(CSIDL_MYPICTURES | CSIDL_FLAG_CREATE), std::nullopt);
}

TEST(SpecialFolderPath, MachineFoldersAreFixedAndVirtualOrUnknownNumbersHaveNone) {
  TemporaryHome home;
  EXPECT_EQ(SpecialFolderPath(CSIDL_COMMON_APPDATA | CSIDL_FLAG_DONT_VERIFY), "/var/lib");
  EXPECT_EQ(SpecialFolderPath(CSIDL_PROGRAM_FILES | CSIDL_FLAG_DONT_VERIFY), "/opt");
  // Creating would give a path for a known but missing folder, so no path here means that the
  // number itself has none.
  for (int folder : {CSIDL_INTERNET, CSIDL_CONTROLS, CSIDL_PRINTERS, CSIDL_BITBUCKET, CSIDL_DRIVES,
                     CSIDL_NETWORK, CSIDL_CONNECTIONS, 0x00FF}) {
    EXPECT_EQ(SpecialFolderPath(folder | CSIDL_FLAG_CREATE), std::nullopt) << folder;
  }
}

}  // namespace
}  // namespace ctxmgr::shell
