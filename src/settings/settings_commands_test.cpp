/*
 * Runs the settings commands end to end through dispatch_command, against a temporary home folder,
 * a fake platform and a database state built afresh for each test. A test sends JSON arguments by
 * command name, then checks the reply and often what load_settings or the files show afterwards.
 * The disk under the home folder is shared state, so calls within a test build on each other. The
 * last test installs a fake project registry to steer the sweep behind settings_get.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "common/command_table.h"
#include "db/db_state.h"
#include "settings/settings.h"
#include "settings/test_support.h"

namespace tobrisk {
namespace {

using testing::FakePlatform;
using testing::read_text;
using testing::TempDir;
using testing::write_text;

namespace fs = std::filesystem;

// The member order matters: members are built top down, and both the platform and the database
// path take their folder from home.
class SettingsCommands : public ::testing::Test {
protected:
    TempDir home;
    FakePlatform platform{home.path()};
    DbState db{home.path() + "/.tobrisk/tobrisk.db"};

    // Builds a new context for each call over the same database state and platform. An unknown
    // command name fails the test but still yields a failure reply, so the caller never reads an
    // empty optional.
    CommandReply call(const std::string& name, Json args = Json::object()) {
        CommandContext ctx{db, platform};
        auto reply = dispatch_command(CommandCall{name, std::move(args), false}, ctx);
        EXPECT_TRUE(reply.has_value()) << name;
        return reply.value_or(CommandReply::failure(std::string("not found")));
    }
    std::string data() const { return home.path() + "/.tobrisk"; }
};

TEST_F(SettingsCommands, GetWithoutASettingsFileDescribesTheDefaultsWithSortedKeys) {
    CommandReply r = call("settings_get");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.value.dump(),
              "{\"activeProjectPath\":null,\"databaseFileName\":\"tobrisk.db\",\"databasePath\":" +
                  Json(data()).dump() + ",\"defaultDatabasePath\":" + Json(data()).dump() +
                  ",\"proxy\":{\"enabled\":false,\"host\":\"\",\"password\":\"\",\"port\":0,\"scheme\":\"http\","
                  "\"username\":\"\"},\"recentProjects\":[],\"workspaceProjects\":[]}");
    EXPECT_FALSE(fs::exists(data())) << "reading creates nothing";
}

TEST_F(SettingsCommands, SetDbPathStoresTheFolderSwitchesTheLibraryAndCanBeReset) {
    const std::string shared = home.path() + "/shared";
    struct Case { Json path; std::string stored_folder; };
    // The first two rows name the library file itself: blanks around the path go, then a last part
    // equal to tobrisk.db in either case is dropped, leaving the folder. The last three are null
    // or blank and lead back to the default data folder.
    const Case cases[] = {
        {"  " + shared + "/tobrisk.db \t", shared},
        {shared + "/TOBRISK.DB", shared},
        {shared, shared},
        {nullptr, data()},
        {"   ", data()},
        {"", data()},
    };
    for (const auto& c : cases) {
        CommandReply r = call("settings_set_db_path", {{"path", c.path}});
        ASSERT_TRUE(r.ok) << c.path << " " << r.value;
        EXPECT_EQ(r.value["message"], "Database path updated successfully");
        EXPECT_EQ(r.value["databasePath"], c.stored_folder) << c.path;
        EXPECT_EQ(r.value["defaultDatabasePath"], data());
        // Held only to the end of this pass, so the mutex is free again when the next call
        // switches the library.
        std::lock_guard lock(db.path_mutex);
        EXPECT_EQ(db.db_path, c.stored_folder + "/tobrisk.db");
    }
    ASSERT_TRUE(call("settings_set_db_path", Json::object()).ok) << "an absent path clears the folder too";
    EXPECT_EQ(load_settings(platform).database_path, std::nullopt);
}

TEST_F(SettingsCommands, SetDbPathMakesARelativeFolderAbsolute) {
    CommandReply r = call("settings_set_db_path", {{"path", "rel/lib"}});
    ASSERT_TRUE(r.ok) << r.value;
    const std::string expected = (fs::current_path() / "rel/lib").string();
    EXPECT_EQ(load_settings(platform).database_path, expected);
    EXPECT_EQ(r.value["databasePath"], expected);
    // The path resolved against the working directory, outside the temporary home, so the test has
    // to clear up itself. With the error code a folder that is not there does not throw.
    std::error_code ec;
    fs::remove_all(fs::current_path() / "rel", ec);
}

TEST_F(SettingsCommands, SetDbPathAnswersTheSaveErrorAndKeepsTheLibrary) {
    // A regular file stands where the profile folder should be, so the data folder cannot be made
    // below it and the save fails. The database state was built from the old home and must still
    // name it: a failed save does not switch the library.
    write_text(home.path() + "/plain-file", "x");
    platform.set_profile(home.path() + "/plain-file");
    CommandReply r = call("settings_set_db_path", {{"path", "/elsewhere"}});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.value, "Not a directory (os error 20)");
    std::lock_guard lock(db.path_mutex);
    EXPECT_EQ(db.db_path, home.path() + "/.tobrisk/tobrisk.db");
}

TEST_F(SettingsCommands, TouchRecentProjectPutsTheProjectFirstOnceAndKeepsTwenty) {
    EXPECT_EQ(call("settings_touch_recent_project", {{"path", " \t"}}).value, "Project path cannot be empty");
    // 25 touches against a limit of 20 leave p24 down to p5. Demo.brevix then takes the first
    // place and pushes out p5, so index 1 is p24 and index 19 is p6.
    for (int i = 0; i < 25; ++i) {
        platform.set_now(1000 + i);
        ASSERT_TRUE(call("settings_touch_recent_project", {{"path", "/b/p" + std::to_string(i) + ".brevix"}}).ok);
    }
    write_text(home.path() + "/Demo.brevix", "{}");
    platform.set_now(5000);
    CommandReply r = call("settings_touch_recent_project", {{"path", " " + home.path() + "/./Demo.brevix "}});
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.value.size(), 20u);
    EXPECT_EQ(r.value[0].dump(), "{\"path\":" + Json(home.path() + "/Demo.brevix").dump() +
                                     ",\"name\":\"Demo.brevix\",\"lastOpenedAt\":\"5000\"}");
    EXPECT_EQ(r.value[1]["path"], "/b/p24.brevix");
    EXPECT_EQ(r.value[19]["path"], "/b/p6.brevix");

    // The same file again moves it to the front; a name that differs in case is another file.
    call("settings_touch_recent_project", {{"path", "/b/p10.brevix"}});
    r = call("settings_touch_recent_project", {{"path", home.path() + "/Demo.brevix"}});
    EXPECT_EQ(r.value.size(), 20u);
    EXPECT_EQ(r.value[0]["path"], home.path() + "/Demo.brevix");
    EXPECT_EQ(r.value[1]["path"], "/b/p10.brevix");
    // The list was Demo, p10, p24 and so on; a new first entry moves both down one, so the old p10
    // is found at index 2 and was not merged with /B/P10.
    r = call("settings_touch_recent_project", {{"path", "/B/P10.brevix"}});
    EXPECT_EQ(r.value[2]["path"], "/b/p10.brevix");
    EXPECT_EQ(load_recent_projects(platform).size(), 20u);
}

TEST_F(SettingsCommands, SetActiveProjectPathStoresTheNormalFormOrNull) {
    struct Case { Json path; Json answer; };
    // A path need not exist to become active: /gone/x.brevix is only trimmed. The last row shows
    // the normal form, where a trailing /. falls away.
    const Case cases[] = {
        {"   ", nullptr},
        {nullptr, nullptr},
        {" /gone/x.brevix ", "/gone/x.brevix"},
        {home.path() + "/.", home.path()},
    };
    for (const auto& c : cases) {
        CommandReply r = call("settings_set_active_project_path", {{"path", c.path}});
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.value, c.answer) << c.path;
        EXPECT_EQ(load_settings(platform).active_project_path,
                  c.answer.is_null() ? std::nullopt : std::optional(c.answer.get<std::string>()));
    }
}

TEST_F(SettingsCommands, SetProxyValidatesThenStoresTheRecordAsReceived) {
    EXPECT_EQ(call("settings_set_proxy", {{"proxy", {{"enabled", true}, {"host", "h"}}}}).value,
              "Proxy port is required");
    EXPECT_FALSE(fs::exists(data()));

    // With enabled false, the blanks and capitals in the scheme and the URL-like host are stored
    // untouched. The unknown member extra is dropped by the reader.
    Json disabled_invalid = {{"enabled", false}, {"scheme", " SOCKS4 "}, {"host", "http://x/"},
                             {"port", 9}, {"username", "ana"}, {"password", "pw-9876"}, {"extra", 1}};
    CommandReply r = call("settings_set_proxy", {{"proxy", disabled_invalid}});
    ASSERT_TRUE(r.ok) << r.value;
    EXPECT_EQ(r.value["message"], "Proxy settings saved");
    EXPECT_EQ(r.value["proxy"].dump(),
              R"({"enabled":false,"host":"http://x/","password":"pw-9876","port":9,"scheme":" SOCKS4 ","username":"ana"})");
    EXPECT_EQ(read_text(data() + "/settings.json").find("pw-9876"), std::string::npos);
    EXPECT_EQ(call("settings_get").value["proxy"], r.value["proxy"]);
}

TEST_F(SettingsCommands, ALostProxyPasswordIsReportedUntilAProxyIsStoredAgain) {
    Json proxy = {{"enabled", true}, {"scheme", "http"}, {"host", "proxy.lan"}, {"port", 3128},
                  {"username", "ana"}, {"password", "pw-1"}};
    ASSERT_TRUE(call("settings_set_proxy", {{"proxy", proxy}}).ok);
    EXPECT_FALSE(call("settings_get").value.contains("proxyPasswordUnreadable"));

    // Eight bytes are no usable key, so the stored password can no longer be opened; the other
    // proxy members do not depend on the key and stay.
    write_text(home.path() + "/.local/share/com.fenwold.tobrisk/proxy-password.key", "damaged");
    CommandReply lost = call("settings_get");
    EXPECT_EQ(lost.value["proxyPasswordUnreadable"], true);
    EXPECT_EQ(lost.value["proxy"]["password"], "");
    EXPECT_EQ(lost.value["proxy"]["host"], "proxy.lan");
    // Other saves keep saying so.
    ASSERT_TRUE(call("settings_set_active_project_path", {{"path", nullptr}}).ok);
    EXPECT_EQ(call("settings_get").value["proxyPasswordUnreadable"], true);

    // Entering the password again stores it under a new key: no more note.
    CommandReply saved = call("settings_set_proxy", {{"proxy", proxy}});
    ASSERT_TRUE(saved.ok) << saved.value;
    EXPECT_FALSE(saved.value.contains("proxyPasswordUnreadable"));
    EXPECT_EQ(call("settings_get").value["proxy"]["password"], "pw-1");
}

TEST_F(SettingsCommands, ProxyArgumentsAreReadStrictly) {
    struct Case { Json args; std::string error; };
    // One row per way to fail: the key absent, null for the record, 70000 above the u16 limit of
    // 65535, and null for a text member. All stop in the argument reader, so the message names the
    // argument and the command.
    const Case cases[] = {
        {Json::object(), "invalid args `proxy` for command `settings_set_proxy`: command settings_set_proxy missing required key proxy"},
        {{{"proxy", nullptr}}, "invalid args `proxy` for command `settings_set_proxy`: invalid type: null, expected struct ProxySettings"},
        {{{"proxy", {{"port", 70000}}}}, "invalid args `proxy` for command `settings_set_proxy`: invalid value: integer `70000`, expected u16"},
        {{{"proxy", {{"host", nullptr}}}}, "invalid args `proxy` for command `settings_set_proxy`: invalid type: null, expected a string"},
    };
    for (const auto& c : cases) {
        CommandReply r = call("settings_set_proxy", c.args);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.value, c.error);
    }
    CommandReply t = call("settings_test_proxy", {{"proxy", {{"enabled", true}, {"host", "127.0.0.1"}, {"port", 0}}}});
    EXPECT_EQ(t.value, "Proxy port is required");
}

// Answers fixed lists and never touches the settings file, so the paths tell whether a reply came
// from the sweep (/kept) or from storage (/stored). Setting fail makes the sweep fail while the
// stored entries can still be loaded.
class FakeRegistry final : public ProjectRegistry {
public:
    bool fail = false;
    Result<ProjectSweepResult> prune_missing_projects(const Platform&) override {
        if (fail) return make_error("cannot save");
        ProjectSweepResult r;
        r.recent_projects = {{"/kept.brevix", "kept.brevix", "7"}};
        r.active_project_path = "/kept.brevix";
        r.workspace_projects = Json::array({{{"path", "/kept.brevix"}, {"name", "kept.brevix"}}});
        return r;
    }
    Json load_workspace_projects(const Platform&) override {
        return Json::array({{{"path", "/stored.brevix"}}});
    }
};

TEST_F(SettingsCommands, TheReplyTakesTheSweptListsAndFallsBackToTheStoredOnes) {
    FakeRegistry registry;
    ProjectRegistry* const installed = set_project_registry(&registry);
    AppSettings stored;
    stored.active_project_path = "/stored.brevix";
    stored.recent_projects = {{"/stored.brevix", "stored.brevix", "1"}};
    ASSERT_TRUE(save_settings(platform, stored));

    Json payload = call("settings_get").value;
    EXPECT_EQ(payload["activeProjectPath"], "/kept.brevix");
    EXPECT_EQ(payload["recentProjects"][0]["path"], "/kept.brevix");
    EXPECT_EQ(payload["workspaceProjects"].dump(), R"([{"name":"kept.brevix","path":"/kept.brevix"}])");

    // A failed sweep must not fail the reply: the lists then come from the settings file and
    // load_workspace_projects.
    registry.fail = true;
    payload = call("settings_get").value;
    EXPECT_EQ(payload["activeProjectPath"], "/stored.brevix");
    EXPECT_EQ(payload["recentProjects"][0]["path"], "/stored.brevix");
    EXPECT_EQ(payload["workspaceProjects"][0]["path"], "/stored.brevix");
    // registry is a local object, so the pointer to it has to be gone before the test ends.
    set_project_registry(installed);
}

}  // namespace
}  // namespace tobrisk
