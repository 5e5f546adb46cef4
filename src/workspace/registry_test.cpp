/*
 * Tests the registry on real files below a temporary home folder of each test's own. A scripted
 * platform supplies the home folder and the clock, so times and the names of files kept aside can
 * be compared exactly. The tests check the returned lists and often load the file again, to show
 * that a change was stored as well as answered. The last two go through the command table, which
 * adds argument checks and the sweep done by the list and settings commands.
 */
#include "workspace/registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/atomic_file.h"
#include "common/command_table.h"
#include "common/platform.h"
#include "common/test_platform.h"
#include "db/db_state.h"
#include "settings/paths.h"

namespace tobrisk {
namespace {

namespace fs = std::filesystem;

class Registry : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep tests that run at the same time out of each other's
        // folders.
        m_home = fs::temp_directory_path() / ("tobrisk-registry-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what a run that stopped before TearDown may have left under the same name.
        fs::remove_all(m_home);
        fs::create_directories(m_home);
        m_platform = std::make_unique<testing::ScriptedPlatform>();
        m_platform->home = m_home.string();
        // The clock moves only when a test adds to it, so a touch records exactly "1700000000000"
        // until then.
        m_platform->clock_ms = 1700000000000;
    }
    void TearDown() override { fs::remove_all(m_home); }

    // The sweep looks only for a regular file at the path, so the content does not matter to the
    // registry.
    std::string make_project(const std::string& name) {
        fs::path p = m_home / "boards" / name;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "{}";
        return p.string();
    }
    std::string index_text() { return read_whole_file(workspace_index_path(*m_platform)).value(); }
    // Writes the text directly, without the lock or any check, so that a test can plant content
    // the registry itself would not write. It makes the folder because no registry call may have
    // done so yet.
    void write_index(const std::string& text) {
        fs::create_directories(app_data_dir(*m_platform));
        std::ofstream(workspace_index_path(*m_platform)) << text;
    }

    fs::path m_home;
    std::unique_ptr<testing::ScriptedPlatform> m_platform;
};

TEST_F(Registry, AMissingOrUnusableFileReadsAsAnEmptyList) {
    EXPECT_TRUE(load_workspace_index(*m_platform).empty());
    // Loading must not create the file.
    EXPECT_FALSE(fs::exists(workspace_index_path(*m_platform)));
    // Each text fails for its own reason: not valid strict JSON (empty, a byte order mark, text
    // after the value, repeated keys), not an object, or an object whose list or entry has a
    // missing key or a wrong type.
    const char* unusable[] = {
        "", "null", "[]", "{\"projects\":null}", "\xEF\xBB\xBF{}", "{} x",
        R"({"projects":[{"path":"a"}]})",
        R"({"projects":[{"path":"a","name":"a","tags":null}]})",
        R"({"projects":[{"path":"a","name":"a","lastOpenedAt":5}]})",
        R"({"projects":[{"path":"a","name":"a","name":"b"}]})",
        R"({"projects":[],"projects":[]})",
    };
    for (const char* text : unusable) {
        write_index(text);
        EXPECT_TRUE(load_workspace_index(*m_platform).empty()) << text;
    }
    // The accepted side: unknown keys at both levels, a null time, absent tags, and two entries
    // with the same path, which loading does not merge.
    write_index(R"({"other":1,"projects":[{"path":"a","name":"a","lastSavedAt":null,"extra":[1]},{"path":"a","name":"b"}]})");
    auto entries = load_workspace_index(*m_platform);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_FALSE(entries[0].last_saved_at.has_value());
    EXPECT_TRUE(entries[0].tags.empty());
}

TEST_F(Registry, WritesTheExactLayoutWithAllSevenKeys) {
    // An empty list still writes its key, and no line break follows the closing brace.
    EXPECT_EQ(serialize_workspace_index({}), "{\n  \"projects\": []\n}");
    // The values follow the order of the struct's fields. The quote in the path and name shows
    // that the text is escaped.
    WorkspaceProjectEntry e{"/b/x\"y.brevix", "x\"y.brevix", "12", std::nullopt, "idf", std::nullopt, {"a"}};
    EXPECT_EQ(serialize_workspace_index({e}),
              "{\n  \"projects\": [\n    {\n      \"path\": \"/b/x\\\"y.brevix\",\n"
              "      \"name\": \"x\\\"y.brevix\",\n      \"lastOpenedAt\": \"12\",\n"
              "      \"lastSavedAt\": null,\n      \"sourceFormat\": \"idf\",\n      \"notes\": null,\n"
              "      \"tags\": [\n        \"a\"\n      ]\n    }\n  ]\n}");
}

TEST_F(Registry, OrdersByNumericKeysStablyAndUnparsableKeysCountAsZero) {
    auto e = [](const char* name, std::optional<std::string> opened, std::optional<std::string> saved) {
        return WorkspaceProjectEntry{name, name, opened, saved, {}, {}, {}};
    };
    // The keys are 0, 999, 1000, 12, 0, 0, 20 and 0. Compared as text, "999" would come before
    // "1000". " 7" counts as 0 because a space is not a digit, and the four zeros must keep the
    // order they have here.
    WorkspaceIndex list = {e("none1", {}, {}), e("999", {}, "999"), e("1000", {}, "1000"),
                           e("plus", {}, "+12"), e("bad-saved", "5000", "x1"), e("blank", {}, " 7"),
                           e("opened", "20", {}), e("none2", {}, {})};
    sort_workspace_entries(list);
    std::vector<std::string> names;
    for (auto& x : list) names.push_back(x.name);
    EXPECT_EQ(names, (std::vector<std::string>{"1000", "999", "opened", "plus", "none1", "bad-saved",
                                               "blank", "none2"}));
}

TEST_F(Registry, TouchRecordsTheReasonAndKeepsTheLimit) {
    EXPECT_EQ(touch_workspace_project(*m_platform, "   ", WorkspaceProjectTouchReason::Saved).error().message,
              "Project path cannot be empty");
    // The blank path is refused before the folder or the file is touched.
    EXPECT_FALSE(fs::exists(workspace_index_path(*m_platform)));

    const std::string a = make_project("a.brevix");
    const std::string b = make_project("b.brevix");
    // The spaces around the path must be gone from the stored entry.
    auto r = touch_workspace_project(*m_platform, "  " + a + " ", WorkspaceProjectTouchReason::Saved);
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r->size(), 1u);
    EXPECT_EQ((*r)[0].path, a);
    EXPECT_EQ((*r)[0].name, "a.brevix");
    EXPECT_EQ((*r)[0].last_saved_at, "1700000000000");
    EXPECT_FALSE((*r)[0].last_opened_at.has_value());

    // Gives b a save time ten milliseconds after a's, so that b sorts first by its key and not by
    // chance.
    m_platform->clock_ms += 10;
    touch_workspace_project(*m_platform, b, WorkspaceProjectTouchReason::Saved).value();
    // Opening a keeps its save time as the order key, so b stays in front.
    m_platform->clock_ms += 10;
    auto after_open = touch_workspace_project(*m_platform, a, WorkspaceProjectTouchReason::Opened).value();
    EXPECT_EQ(after_open[0].name, "b.brevix");
    // Two steps of ten after the start. The open time is recorded although it does not change the
    // order.
    EXPECT_EQ(after_open[1].last_opened_at, "1700000000020");

    // The save replaces the earlier list, so a is new again. With the 205 entries that makes 206;
    // a has the only time and goes first, followed by /p/0 to /p/198, which fills the 200 places.
    WorkspaceIndex many;
    for (int i = 0; i < 205; ++i) many.push_back({"/p/" + std::to_string(i), std::to_string(i), {}, {}, {}, {}, {}});
    save_workspace_index(*m_platform, many).value();
    auto cut = touch_workspace_project(*m_platform, a, WorkspaceProjectTouchReason::Saved).value();
    ASSERT_EQ(cut.size(), 200u);
    EXPECT_EQ(cut[0].path, a);
    EXPECT_EQ(cut[199].path, "/p/198");
}

TEST_F(Registry, MetadataIsCleanedAndAppendedForUnknownPaths) {
    // No such file exists: metadata may be stored for a path that is not on disk. The repeated "a"
    // shows that duplicate tags are kept.
    auto r = update_workspace_project_metadata(*m_platform, "/gone/x.brevix", std::string(" idf "),
                                               std::string("   "), {"  a ", "b", "a", " "});
    ASSERT_TRUE(r.ok());
    EXPECT_EQ((*r)[0].source_format, "idf");
    EXPECT_FALSE((*r)[0].notes.has_value());
    EXPECT_EQ((*r)[0].tags, (std::vector<std::string>{"a", "b", "a"}));
    // An unset source format clears the old one, while the three tags from the first call stay.
    auto s = update_workspace_project_source_format(*m_platform, "/gone/x.brevix", std::nullopt).value();
    EXPECT_FALSE(s[0].source_format.has_value());
    EXPECT_EQ(s[0].tags.size(), 3u);
}

TEST_F(Registry, AnUnreadableFileIsKeptAsideBeforeItIsReplaced) {
    write_index("{ not json");
    update_workspace_project_source_format(*m_platform, "/x.brevix", std::string("odb")).value();
    // The ending is the scripted clock's time.
    EXPECT_TRUE(fs::exists(workspace_index_path(*m_platform) + ".bad-1700000000000"));
    // Nothing is taken over from the unreadable text, so the new list holds just the updated
    // project.
    EXPECT_EQ(load_workspace_index(*m_platform).size(), 1u);
}

TEST_F(Registry, TwoUnusableFilesInOneMillisecondAreBothKept) {
    // The clock stands still, so both moves want the same name. The second pass puts bad text over
    // the good file which the first pass saved.
    for (const char* text : {"first", "second"}) {
        write_index(text);
        ASSERT_TRUE(update_workspace_project_source_format(*m_platform, "/x.brevix", std::nullopt).ok());
    }
    const std::string stem = workspace_index_path(*m_platform) + ".bad-1700000000000";
    EXPECT_EQ(read_whole_file(stem).value(), "first");
    // The second file gets "-1" added to its name instead of replacing the first.
    EXPECT_EQ(read_whole_file(stem + "-1").value(), "second");
}

TEST_F(Registry, AFailedSaveAnswersTheSystemText) {
    // The data folder cannot be made below a regular file.
    std::ofstream(m_home / ".tobrisk") << "file";
    auto r = touch_workspace_project(*m_platform, "/x.brevix", WorkspaceProjectTouchReason::Saved);
    ASSERT_FALSE(r.ok());
    // Checks only the fixed part of the message, since the error number and its wording depend on
    // the system.
    EXPECT_NE(r.error().message.find("(os error "), std::string::npos);
}

TEST_F(Registry, TheSweepDropsMissingFilesAndWritesOnlyWhenSomethingWentMissing) {
    const std::string a = make_project("a.brevix");
    const std::string b = make_project("b.brevix");
    touch_workspace_project(*m_platform, a, WorkspaceProjectTouchReason::Saved).value();
    touch_workspace_project(*m_platform, b, WorkspaceProjectTouchReason::Saved).value();
    // An unchanged write time stands for "not written": the list alone would look the same after a
    // needless save.
    const auto before = fs::last_write_time(workspace_index_path(*m_platform));
    auto unchanged = prune_missing_projects(*m_platform).value();
    EXPECT_EQ(unchanged.entries.size(), 2u);
    EXPECT_EQ(fs::last_write_time(workspace_index_path(*m_platform)), before);

    fs::remove(b);
    // A folder named like a project passes stat but is not a regular file, so the sweep must drop
    // it together with b.
    fs::create_directories(m_home / "boards" / "folder.brevix");
    // Used to list the folder because this update does not look at what the path points to.
    update_workspace_project_source_format(*m_platform, (m_home / "boards" / "folder.brevix").string(),
                                           std::string("idf")).value();
    auto pruned = prune_missing_projects(*m_platform).value();
    ASSERT_EQ(pruned.entries.size(), 1u);
    EXPECT_EQ(pruned.entries[0].path, a);
    // Loads again to show that the pruned list was saved and not just answered.
    EXPECT_EQ(load_workspace_index(*m_platform).size(), 1u);
}

TEST_F(Registry, CommandsReadTheirArgumentsAndAnswerTheList) {
    DbState db("/unused/tobrisk.db");
    CommandContext ctx{db, *m_platform};
    auto run = [&](const char* name, Json args) { return dispatch_command(CommandCall{name, std::move(args)}, ctx).value(); };
    // The reason is case-sensitive: "Opened" is refused, while "opened" is accepted in the test
    // below.
    auto bad = run("workspace_touch_project", {{"path", "/x.brevix"}, {"reason", "Opened"}});
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.value.get<std::string>().rfind("invalid args `reason` for command `workspace_touch_project`: ", 0), 0u);
    // Null is refused for tags, but the call after this one may leave out sourceFormat and notes,
    // which then read as null.
    EXPECT_FALSE(run("workspace_update_project_metadata", {{"path", "/x.brevix"}, {"tags", nullptr}}).ok);
    auto ok = run("workspace_update_project_metadata", {{"path", "/x.brevix"}, {"tags", Json::array()}});
    ASSERT_TRUE(ok.ok);
    // Comparing the dumped text also fixes the order of the keys in the reply.
    EXPECT_EQ(ok.value.dump(),
              R"([{"path":"/x.brevix","name":"x.brevix","lastOpenedAt":null,"lastSavedAt":null,"sourceFormat":null,"notes":null,"tags":[]}])");
    // The listed file does not exist, so the list command sweeps it away.
    EXPECT_EQ(run("workspace_list_projects", Json::object()).value.dump(), "[]");
}

// The program hands this registry to settings at start-up (as every test program does), so the
// settings reply lists its projects and sweeps the ones whose file is gone.
TEST_F(Registry, TheSettingsReplyListsTheRegistryAndSweepsMissingFiles) {
    DbState db("/unused/tobrisk.db");
    CommandContext ctx{db, *m_platform};
    auto run = [&](const char* name, Json args) { return dispatch_command(CommandCall{name, std::move(args)}, ctx).value(); };
    const std::string kept = make_project("kept.brevix");
    const std::string gone = make_project("gone.brevix");
    for (const std::string& path : {kept, gone}) {
        ASSERT_TRUE(run("workspace_touch_project", {{"path", path}, {"reason", "opened"}}).ok);
    }
    // Removed only after both were listed, so the settings command below has something to sweep.
    fs::remove(gone);
    const CommandReply reply = run("settings_get", Json::object());
    ASSERT_TRUE(reply.ok);
    const Json& listed = reply.value["workspaceProjects"];
    ASSERT_EQ(listed.size(), 1u) << listed.dump();
    EXPECT_EQ(listed[0]["path"], kept);
    // The sweep behind the settings reply must also reach the registry file.
    ASSERT_EQ(load_workspace_index(*m_platform).size(), 1u);
    EXPECT_EQ(load_workspace_index(*m_platform)[0].path, kept);
}

}  // namespace
}  // namespace tobrisk
