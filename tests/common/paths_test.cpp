#include "common/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/temp_dir.h"

namespace irv {
namespace {

TEST(Paths, JoinAndNativeAcceptBothSeparators) {
  const std::string s(1, kPathSeparator);
  EXPECT_EQ(native_path("a\\b/c"), "a" + s + "b" + s + "c");
  EXPECT_EQ(path_join("dane", "BAZA.DBF"), "dane" + s + "BAZA.DBF");
  EXPECT_EQ(path_join("dane\\", "BAZA.DBF"), "dane" + s + "BAZA.DBF");
  // A name that begins with a separator is a full path: the folder does not apply.
  EXPECT_EQ(path_join("dane/", "/BAZA.DBF"), s + "BAZA.DBF");
  EXPECT_EQ(path_join("dane", "\\\\serwer\\irv"), s + s + "serwer" + s + "irv");
  EXPECT_EQ(path_without_ext("a.b/BAZA.DBF"), "a.b/BAZA");
  EXPECT_EQ(path_without_ext("a.b/BAZA"), "a.b/BAZA");
  EXPECT_EQ(with_ext("baza", ".DBF"), "baza.DBF");
  EXPECT_EQ(with_ext("baza.dbf", ".DBF"), "baza.dbf");
  EXPECT_EQ(path_join("", "BAZA.DBF"), "BAZA.DBF");
  EXPECT_EQ(path_join("a/b", "c\\d"), "a" + s + "b" + s + "c" + s + "d");
  EXPECT_EQ(path_file_name("c:\\dane\\BAZA.DBF"), "BAZA.DBF");
  EXPECT_EQ(path_file_name("/srv/x/IRV.DBC"), "IRV.DBC");
  EXPECT_EQ(path_file_name("BAZA"), "BAZA");
}

#ifndef _WIN32
TEST(Paths, WindowsFoldersLiveUnderTheHomeFolder) {
  const char* old = std::getenv("HOME");
  const std::string saved = old ? old : "";
  setenv("HOME", "/home/ksiegowa", 1);
  EXPECT_EQ(home_folder(), "/home/ksiegowa");
  EXPECT_EQ(default_has_folder(), "/home/ksiegowa");
  EXPECT_EQ(default_ulm_pth(), "/home/ksiegowa/dekrety");
  EXPECT_EQ(default_logs_folder(), "/home/ksiegowa/kelmor/logs");
  EXPECT_EQ(local_path("c:\\"), "/home/ksiegowa");
  EXPECT_EQ(local_path("c:"), "/home/ksiegowa");
  EXPECT_EQ(local_path("C:\\dekrety"), "/home/ksiegowa/dekrety");
  EXPECT_EQ(local_path("d:/faktury\\2024\\f1.pdf"), "/home/ksiegowa/faktury/2024/f1.pdf");
  EXPECT_EQ(local_path("/srv/irv"), "/srv/irv");
  EXPECT_EQ(local_path("dane\\x"), "dane/x");
  EXPECT_EQ(local_path("c:dane"), "c:dane");  // not a drive path
  if (old)
    setenv("HOME", saved.c_str(), 1);
  else
    unsetenv("HOME");
}

TEST(Paths, DriveRootIsTheTopOfTheFileSystem) {
  test::TempDir dir;
  const std::string root = drive_root_of(dir.str());
  // The root holds the folder, and is on the same file system while its parent is not (or it is /).
  EXPECT_EQ(dir.str().rfind(root, 0), 0u) << root;
  namespace fs = std::filesystem;
  EXPECT_EQ(fs::status(root).type(), fs::file_type::directory);
  // A folder not created yet is judged by its parent.
  EXPECT_EQ(drive_root_of((dir / "nie" / "ma").string()), root);
  EXPECT_EQ(drive_root_of("/"), "/");
  // /proc is a file system of its own on Linux.
  if (fs::exists("/proc/self")) {
    EXPECT_EQ(drive_root_of("/proc/self"), "/proc");
  }
}
#else
// The defaults are the user's own folders, which a standard user may write, never a drive's root.
TEST(Paths, DefaultFoldersAreTheUsersDocumentsAndApplicationData) {
  const std::string documents = known_folder(KnownFolder::documents);
  const std::string user_data = known_folder(KnownFolder::user_data);
  ASSERT_FALSE(documents.empty());
  ASSERT_FALSE(user_data.empty());
  EXPECT_FALSE(known_folder(KnownFolder::machine_data).empty());
  EXPECT_EQ(default_has_folder(), documents);
  EXPECT_EQ(default_ulm_pth(), documents + "\\dekrety");
  EXPECT_EQ(default_logs_folder(), user_data + "\\Kelmor-IRV\\logs");
  for (const std::string& f : {default_has_folder(), default_ulm_pth(), default_logs_folder()})
    EXPECT_GT(f.size(), 3u) << f;  // a folder of the user's, not a drive's root such as "c:\\"
}
#endif

// A folder named in an environment variable (the print-to-PDF folder) keeps its Polish letters.
TEST(Paths, EnvironmentTextIsUtf8) {
#ifdef _WIN32
  ASSERT_EQ(_wputenv_s(L"IRV_TEST_FOLDER", L"C:\\Wydruki \u017C\u00F3\u0142te"), 0);
#else
  ASSERT_EQ(setenv("IRV_TEST_FOLDER", "C:\\Wydruki żółte", 1), 0);
#endif
  EXPECT_EQ(environment_text("IRV_TEST_FOLDER"), "C:\\Wydruki żółte");
  EXPECT_EQ(environment_text("IRV_TEST_NOT_SET_ANYWHERE"), "");
}

}  // namespace
}  // namespace irv
