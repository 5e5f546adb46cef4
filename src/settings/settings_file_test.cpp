/*
 * Checks the settings file from both sides: what the reader accepts or turns into defaults, and
 * the exact bytes, sealed password and kept-aside copies that saving leaves behind. Tests write
 * raw text under a temporary home, load or save through the fake platform, and often read the
 * files directly, so a mistake shared by reader and writer can still show. The fake clock supplies
 * the time in the names of moved files, which makes them predictable.
 */
#include "settings/settings_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "settings/password_box.h"
#include "settings/paths.h"
#include "settings/test_support.h"

namespace tobrisk {
namespace {

using testing::FakePlatform;
using testing::read_text;
using testing::TempDir;
using testing::write_text;

namespace fs = std::filesystem;

// home is declared first because platform is built from its path.
class SettingsFile : public ::testing::Test {
protected:
    TempDir home;
    FakePlatform platform{home.path()};
    std::string file() const { return settings_file_path(platform); }

    // Parses the file directly instead of through load_settings, which would open the password;
    // this gives the text as stored.
    std::string read_settings_password() const {
        return nlohmann::json::parse(read_text(file()))["proxy"]["password"].get<std::string>();
    }

    // Needs the data folder to exist, since the directory iterator throws otherwise; call it after
    // something was written there.
    std::vector<std::string> kept_aside() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(home.path() + "/.tobrisk")) {
            std::string name = e.path().filename().string();
            if (name.starts_with("settings.json.bad-")) out.push_back(name);
        }
        return out;
    }
};

const char* const kValidEntry = R"({"path": "/b/a.brevix", "name": "a.brevix", "lastOpenedAt": "1"})";

TEST_F(SettingsFile, UnusableContentReadsAsDefaultsAndIsKeptAsideAtTheNextSave) {
    // The texts range over no JSON object at all, a byte order mark, a comment, a trailing comma,
    // text after the object, repeated keys, wrong types, missing or null members, a port beyond
    // 65535 or with a fraction, and invalid UTF-8. One fault is enough to lose the rest: the good
    // database_path before the trailing comma is not kept.
    const std::string unusable[] = {
        "",
        " \n\t ",
        "null",
        "42",
        "\"text\"",
        "[]",
        "\xEF\xBB\xBF{}",
        "{} // note",
        "{\"database_path\": \"/x\",}",
        "{} trailing",
        "{\"database_path\": \"/x\", \"database_path\": \"/y\"}",
        "{\"database_path\": 5}",
        "{\"active_project_path\": false}",
        "{\"recent_projects\": null}",
        "{\"recent_projects\": [42]}",
        R"({"recent_projects": [{"path": "/a", "lastOpenedAt": "1"}]})",
        R"({"recent_projects": [{"path": "/a", "name": "a", "lastOpenedAt": 1}]})",
        R"({"recent_projects": [{"path": "/a", "name": null, "lastOpenedAt": "1"}]})",
        R"({"recent_projects": [{"path": "/a", "path": "/b", "name": "a", "lastOpenedAt": "1"}]})",
        "{\"proxy\": null}",
        "{\"proxy\": {\"port\": 70000}}",
        "{\"proxy\": {\"port\": 8.5}}",
        "{\"proxy\": {\"enabled\": \"yes\"}}",
        "{\"proxy\": {\"host\": null}}",
        "{\"proxy\": {\"port\": 1, \"port\": 2}}",
        "{\"database_path\": \"\xC3\x28\"}",
    };
    // Moves on by one millisecond per text, so the first file kept ends in .bad-1700000000001 and
    // each pass looks for a name of its own.
    int64_t now = 1700000000000;
    for (const std::string& text : unusable) {
        write_text(file(), text);
        EXPECT_EQ(load_settings(platform), AppSettings{}) << text;
        EXPECT_EQ(read_text(file()), text) << "the reader leaves the file as it was";

        platform.set_now(++now);
        AppSettings changed;
        changed.database_path = "/lib";
        ASSERT_TRUE(save_settings(platform, changed));
        EXPECT_EQ(load_settings(platform), changed) << text;
        const std::string aside = file() + ".bad-" + std::to_string(now);
        ASSERT_TRUE(fs::exists(aside)) << text;
        EXPECT_EQ(read_text(aside), text);
        fs::remove(aside);
    }
}

// The clock stands still here, so both moves ask for the same name. The first file takes it and
// the second gets -1 added, which keeps it from overwriting the first.
TEST_F(SettingsFile, TwoUnusableFilesInOneMillisecondAreBothKept) {
    for (const char* text : {"first", "second"}) {
        write_text(file(), text);
        ASSERT_TRUE(save_settings(platform, AppSettings{}));
    }
    const std::string stem = file() + ".bad-" + std::to_string(platform.now_ms());
    EXPECT_EQ(read_text(stem), "first");
    EXPECT_EQ(read_text(stem + "-1"), "second");
}

TEST_F(SettingsFile, ToleratedContentReadsWithoutBeingKeptAside) {
    struct Case { std::string text; AppSettings expected; };
    AppSettings with_entry;
    with_entry.recent_projects.push_back({"/b/a.brevix", "a.brevix", "1"});
    AppSettings empty_db;
    empty_db.database_path = "";
    AppSettings scheme_default;
    scheme_default.proxy.enabled = true;
    scheme_default.proxy.host = "h";
    // Covers what may be left out, added or set to null. An empty database_path stays an empty
    // text and does not become null, and a proxy without a scheme gets the default while its given
    // members stay.
    const Case cases[] = {
        {"{}", AppSettings{}},
        {" \r\n{\"active_project_path\": null}\n ", AppSettings{}},
        {"{\"database_path\": \"\"}", empty_db},
        {std::string("{\"unknown\": {\"deep\": [1, 2]}, \"recent_projects\": [") + kValidEntry + "]}", with_entry},
        {R"({"recent_projects": [{"extra": null, "path": "/b/a.brevix", "name": "a.brevix", "lastOpenedAt": "1"}]})", with_entry},
        {R"({"proxy": {"host": "h", "enabled": true, "other": null}})", scheme_default},
    };
    for (const auto& c : cases) {
        write_text(file(), c.text);
        EXPECT_EQ(load_settings(platform), c.expected) << c.text;
        // Saving makes the writer judge the file again; a text it could not use would turn up in
        // kept_aside.
        ASSERT_TRUE(save_settings(platform, load_settings(platform)));
    }
    EXPECT_TRUE(kept_aside().empty());
    EXPECT_EQ(read_text(file()).find("unknown"), std::string::npos) << "skipped keys are not written again";
}

TEST_F(SettingsFile, IsWrittenInTheExactLayout) {
    AppSettings s;
    s.database_path.emplace("/mnt/\xE5\x85\xB1\xE4\xBA\xAB/lib");  // Chinese folder names stay UTF-8
    s.recent_projects.push_back({"C:\\Boards\\a \"b\".brevix", "a \"b\".brevix", "1700000000123"});
    s.recent_projects.push_back({"/t/x\ty\x01/z\x7f", "z", "0"});
    s.proxy.enabled = true;
    s.proxy.scheme = " HTTPS ";
    s.proxy.host = "proxy.local";
    s.proxy.port = 3128;
    s.proxy.username = "ana";
    ASSERT_TRUE(save_settings(platform, s));
    EXPECT_EQ(read_text(file()),
              "{\n"
              "  \"database_path\": \"/mnt/\xE5\x85\xB1\xE4\xBA\xAB/lib\",\n"
              "  \"active_project_path\": null,\n"
              "  \"recent_projects\": [\n"
              "    {\n"
              "      \"path\": \"C:\\\\Boards\\\\a \\\"b\\\".brevix\",\n"
              "      \"name\": \"a \\\"b\\\".brevix\",\n"
              "      \"lastOpenedAt\": \"1700000000123\"\n"
              "    },\n"
              "    {\n"
              "      \"path\": \"/t/x\\ty\\u0001/z\x7f\",\n"
              "      \"name\": \"z\",\n"
              "      \"lastOpenedAt\": \"0\"\n"
              "    }\n"
              "  ],\n"
              "  \"proxy\": {\n"
              "    \"enabled\": true,\n"
              "    \"scheme\": \" HTTPS \",\n"
              "    \"host\": \"proxy.local\",\n"
              "    \"port\": 3128,\n"
              "    \"username\": \"ana\",\n"
              "    \"password\": \"\"\n"
              "  }\n"
              "}");
    EXPECT_EQ(load_settings(platform), s);

    ASSERT_TRUE(save_settings(platform, AppSettings{}));
    EXPECT_EQ(read_text(file()),
              "{\n  \"database_path\": null,\n  \"active_project_path\": null,\n  \"recent_projects\": [],\n"
              "  \"proxy\": {\n    \"enabled\": false,\n    \"scheme\": \"http\",\n    \"host\": \"\",\n"
              "    \"port\": 0,\n    \"username\": \"\",\n    \"password\": \"\"\n  }\n}");
    // The file is exactly the text from settings_to_text, with no line feed added at the end.
    EXPECT_EQ(settings_to_text(AppSettings{}, ""), read_text(file()));
    AppSettings escapes;
    escapes.active_project_path = std::string("\b\f\n\r\x1f", 5);
    EXPECT_NE(settings_to_text(escapes, "").find(R"("active_project_path": "\b\f\n\r\u001f")"), std::string::npos);
}

TEST_F(SettingsFile, StoresTheProxyPasswordProtectedAndReadsItBack) {
    AppSettings s;
    s.proxy.username = "ana";
    s.proxy.password = "s3cret p@ss";
    ASSERT_TRUE(save_settings(platform, s));
    const std::string text = read_text(file());
    EXPECT_EQ(text.find("s3cret"), std::string::npos);
    EXPECT_NE(text.find("\"password\": \"secretbox:v1:"), std::string::npos);
    EXPECT_EQ(load_settings(platform), s);

    // The key lives apart from settings.json, in the web view data folder, as 32 bytes that only
    // the owner may read or write.
    const std::string key = web_view_data_dir(platform) + "/proxy-password.key";
    EXPECT_EQ(key, home.path() + "/.local/share/com.fenwold.tobrisk/proxy-password.key");
    struct stat st{};
    ASSERT_EQ(::stat(key.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600);
    EXPECT_EQ(read_text(key).size(), 32u);

    // Another account's key cannot open it: the password is lost, nothing else is.
    fs::remove(key);
    AppSettings expected = s;
    expected.proxy.password = "";
    // Taken from the file itself, as the loaded record has to carry the sealed text unchanged.
    expected.unreadable_proxy_password = read_settings_password();
    EXPECT_EQ(load_settings(platform), expected);

    // A password written in clear by hand is accepted and protected at the next save.
    write_text(file(), R"({"proxy": {"username": "ana", "password": "plain-old"}})");
    AppSettings legacy = load_settings(platform);
    EXPECT_EQ(legacy.proxy.password, "plain-old");
    ASSERT_TRUE(save_settings(platform, legacy));
    EXPECT_EQ(read_text(file()).find("plain-old"), std::string::npos);
    EXPECT_EQ(load_settings(platform).proxy.password, "plain-old");
}

TEST_F(SettingsFile, ADamagedKeyIsMovedAsideAndTheLostPasswordIsKeptUntilTheUserStoresAnother) {
    AppSettings s;
    s.proxy.username = "ana";
    s.proxy.password = "first";
    ASSERT_TRUE(save_settings(platform, s));
    const std::string key = web_view_data_dir(platform) + "/proxy-password.key";
    const std::string sealed = read_settings_password();
    // Empty, too short and one byte too long: a good key has 32 bytes.
    for (const std::string damaged : {std::string(), std::string(7, 'k'), std::string(33, 'k')}) {
        write_text(key, damaged);
        // Reading: the password cannot be opened; the rest of the settings stays.
        AppSettings loaded = load_settings(platform);
        EXPECT_EQ(loaded.proxy.password, "");
        EXPECT_EQ(loaded.proxy.username, "ana");
        EXPECT_EQ(loaded.unreadable_proxy_password, sealed);
        // Another save without a password keeps the sealed text, so the page keeps saying so.
        ASSERT_TRUE(save_settings(platform, loaded));
        EXPECT_EQ(read_settings_password(), sealed);
        // With no plain password there is nothing to seal, so a save must leave even a damaged key
        // alone.
        EXPECT_EQ(read_text(key), damaged);
    }
    // Saving a password again moves the damaged key aside and makes a new one.
    platform.set_now(1700000000999);
    AppSettings entered = load_settings(platform);
    entered.proxy.password = "second";
    // The new password would win over the sealed text anyway, but the load at the end has no
    // unreadable password to report, so the record must not carry one if the two are to be equal.
    entered.unreadable_proxy_password.reset();
    ASSERT_TRUE(save_settings(platform, entered));
    EXPECT_EQ(read_text(key).size(), 32u);
    // The 33 letters are the last value the loop wrote; the time in the name is the one set above.
    EXPECT_EQ(read_text(key + ".bad-1700000000999"), std::string(33, 'k'));
    EXPECT_EQ(load_settings(platform), entered);
}

TEST_F(SettingsFile, SavingCreatesTheDataFolderOrFailsWithTheSystemText) {
    EXPECT_FALSE(fs::exists(home.path() + "/.tobrisk"));
    ASSERT_TRUE(save_settings(platform, AppSettings{}));
    EXPECT_TRUE(fs::exists(file()));

    // With a regular file as the profile, the data folder would have to lie inside it, which the
    // system refuses with ENOTDIR.
    write_text(home.path() + "/plain-file", "x");
    platform.set_profile(home.path() + "/plain-file");
    Status s = save_settings(platform, AppSettings{});
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().message, "Not a directory (os error 20)");
}

}  // namespace
}  // namespace tobrisk
