/*
 * Pins the path rules with a fake platform, whose profile folder and clock the tests set, and with
 * temporary folders where real files matter. The pure text rules run on literal paths that need
 * not exist. The database folder and normal form tests write to disk first, because their results
 * depend on stored settings or on what the file system can resolve.
 */
#include "settings/paths.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "settings/settings.h"
#include "settings/test_support.h"

namespace tobrisk {
namespace {

using testing::FakePlatform;
using testing::TempDir;

TEST(DataFolder, IsDotTobriskInTheProfileOrInTheWorkingDirectory) {
    FakePlatform platform("/home/ana");
    EXPECT_EQ(app_data_dir(platform), "/home/ana/.tobrisk");
    EXPECT_EQ(settings_file_path(platform), "/home/ana/.tobrisk/settings.json");
    // A profile at the root must not produce a doubled slash, and a missing profile falls back to
    // the working directory.
    platform.set_profile("/");
    EXPECT_EQ(app_data_dir(platform), "/.tobrisk");
    platform.set_profile(std::nullopt);
    EXPECT_EQ(app_data_dir(platform), "./.tobrisk");
    EXPECT_EQ(settings_file_path(platform), "./.tobrisk/settings.json");
}

TEST(ResolveDatabaseFolder, TurnsADatabaseFileIntoItsFolderAndKeepsEveryOtherPath) {
    FakePlatform platform("/home/ana");
    struct Case { const char* in; const char* out; };
    // The first nine rows name a database file and lose it; the rest come back byte for byte.
    // "x.db" has no parent and gives the data folder, while "/tobrisk.db" gives the root. " /lib "
    // keeps its spaces because trimming is left to the caller.
    const Case cases[] = {
        {"/lib/tobrisk.db", "/lib"},
        {"/lib/TOBRISK.DB", "/lib"},
        {"/lib/other.Db", "/lib"},
        {"/lib/archive.tar.dB", "/lib"},
        {"/lib/store.db/", "/lib"},
        {"/lib/store.db/.", "/lib"},
        {"/tobrisk.db", "/"},
        {"sub/x.db", "sub"},
        {"x.db", "/home/ana/.tobrisk"},
        {"/lib", "/lib"},
        {"/lib/.db", "/lib/.db"},
        {"/lib/lib.", "/lib/lib."},
        {"/lib/data.db.bak", "/lib/data.db.bak"},
        {"/lib/..", "/lib/.."},
        {" /lib ", " /lib "},
        {"", ""},
        {"/", "/"},
    };
    for (const auto& c : cases) EXPECT_EQ(resolve_database_folder(platform, c.in), c.out) << c.in;
}

TEST(DatabaseDir, FollowsTheStoredFolderAndFallsBackToTheDataFolder) {
    TempDir home;
    FakePlatform platform(home.path());
    const std::string data = home.path() + "/.tobrisk";
    EXPECT_EQ(database_dir(platform), data);  // no settings file

    AppSettings s;
    // An empty stored path counts as unset.
    s.database_path = "";
    ASSERT_TRUE(save_settings(platform, s));
    EXPECT_EQ(database_dir(platform), data);
    s.database_path = "/mnt/shared";  // need not exist
    ASSERT_TRUE(save_settings(platform, s));
    EXPECT_EQ(database_dir(platform), "/mnt/shared");
    s.database_path = "/mnt/shared/tobrisk.db";
    ASSERT_TRUE(save_settings(platform, s));
    EXPECT_EQ(database_dir(platform), "/mnt/shared");
    // Written as raw text because the typed settings record cannot hold a number here; the wrong
    // type must end in the data folder, not in an error.
    testing::write_text(settings_file_path(platform), "{\"database_path\": 3}");
    EXPECT_EQ(database_dir(platform), data);
}

TEST(NormalizeProjectPath, TrimsAndResolvesExistingFilesAndKeepsOthersAsTyped) {
    TempDir dir;
    std::filesystem::create_directories(dir.path() + "/Boards");
    testing::write_text(dir.path() + "/Boards/demo.brevix", "{}");
    // The expected text is made canonical too, since the temporary folder may itself be reached
    // through a symbolic link.
    const std::string real = std::filesystem::canonical(dir.path() + "/Boards/demo.brevix").string();

    EXPECT_EQ(normalize_project_path("   "), "");
    EXPECT_EQ(normalize_project_path("\t\u3000\u00a0"), "");
    EXPECT_EQ(normalize_project_path(" " + dir.path() + "/Boards/../Boards/demo.brevix\n"), real);
    EXPECT_EQ(normalize_project_path(real), real);
    // Nothing exists at this path, so only the white space goes, including a non-ASCII space in
    // front.
    EXPECT_EQ(normalize_project_path("\u2003/gone/x.brevix "), "/gone/x.brevix");
    EXPECT_EQ(normalize_project_path("x.brevix"), "x.brevix");
}

TEST(SameProjectPath, IsExactOnLinux) {
    EXPECT_TRUE(same_project_path("/b/demo.brevix", "/b/demo.brevix"));
    EXPECT_FALSE(same_project_path("/B/demo.brevix", "/b/demo.brevix"));
    // The names differ only in the case of an accented letter, which must count as different too.
    EXPECT_FALSE(same_project_path("/b/d\u00e9mo.brevix", "/b/d\u00c9mo.brevix"));
}

TEST(ProjectDisplayName, IsTheFileNameOrTheFallback) {
    EXPECT_EQ(project_display_name("/boards/demo.brevix"), "demo.brevix");
    EXPECT_EQ(project_display_name("/boards/demo.brevix/"), "demo.brevix");
    EXPECT_EQ(project_display_name("/"), "project.brevix");
    EXPECT_EQ(project_display_name(""), "project.brevix");
    EXPECT_EQ(project_display_name("/boards/.."), "project.brevix");
}

TEST(NowUnixMillisText, IsDecimalMillisecondsAndZeroBefore1970) {
    FakePlatform platform("/home/ana");
    platform.set_now(1700000000123);
    EXPECT_EQ(now_unix_millis_text(platform), "1700000000123");
    platform.set_now(-5);
    EXPECT_EQ(now_unix_millis_text(platform), "0");
}

}  // namespace
}  // namespace tobrisk
