/*
 * Checks the log's line format directly and its file handling through the "fs_append_log" command,
 * as a page would reach it. The fixture gives each test a temporary home folder and a scripted
 * clock, so the exact text of the file can be compared.
 */
#include "main/log_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/atomic_file.h"
#include "common/command_table.h"
#include "common/test_platform.h"
#include "db/db.h"

namespace tobrisk {
namespace {

namespace fs = std::filesystem;

// The database handle names a path outside the temporary folder, yet the log is expected under the
// platform's home: its place follows the platform, not the handle.
class LogFile : public testing::TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        m_platform.home = at("home");
    }
    CommandReply append(const std::string& level, const std::string& message) {
        CommandContext ctx{m_db, m_platform};
        // Dereferencing the reply relies on the command being in the table, which the test
        // program's environment installs before the tests run.
        return *dispatch_command(CommandCall{"fs_append_log", {{"level", level}, {"message", message}}, false}, ctx);
    }
    std::string log_text() { return read_whole_file(at("home/.tobrisk/tobrisk.log")).value(); }

    testing::ScriptedPlatform m_platform;
    DbState m_db{"/nonexistent/tobrisk.db"};
};

TEST(LogLine, HoldsTimeLevelAndMessageAsGiven) {
    struct Case {
        int64_t ms;
        const char* level;
        const char* message;
        const char* line;
    };
    // An empty level still leaves its brackets, padding is kept, and a line feed inside a message
    // is not escaped, so one entry can span two lines of the file.
    const std::vector<Case> cases = {
        {1700000000123, "info", "Import started", "[1700000000123] [info] Import started\n"},
        {0, "", "", "[0] [] \n"},
        {5, "warn", " padded \t", "[5] [warn]  padded \t\n"},
        {42, "Error", "two\nlines", "[42] [Error] two\nlines\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(format_log_line(c.ms, c.level, c.message), c.line);
}

TEST_F(LogFile, TheFirstCallCreatesTheFolderAndLaterCallsAppend) {
    EXPECT_EQ(append("info", "first").value, OrderedJson(nullptr));
    EXPECT_EQ(log_text(), "[1700000000123] [info] first\n");
    m_platform.clock_ms = 1700000000999;
    EXPECT_TRUE(append("error", "bad\nthing").ok);
    EXPECT_EQ(log_text(), "[1700000000123] [info] first\n[1700000000999] [error] bad\nthing\n");
}

// The home changes between two calls on the same fixture; a path remembered from the first call
// would put the second line in the old file.
TEST_F(LogFile, FollowsTheDatabaseFolderOnEveryCall) {
    EXPECT_TRUE(append("info", "old place").ok);
    m_platform.home = at("other");
    EXPECT_TRUE(append("info", "new place").ok);
    EXPECT_EQ(log_text(), "[1700000000123] [info] old place\n");
    EXPECT_EQ(read_whole_file(at("other/.tobrisk/tobrisk.log")).value(), "[1700000000123] [info] new place\n");
}

TEST_F(LogFile, FailuresWriteNothing) {
    EXPECT_TRUE(append("info", "kept").ok);
    m_platform.clock_ms = -1;
    EXPECT_EQ(append("info", "x").value, OrderedJson("second time provided was later than self"));
    EXPECT_EQ(log_text(), "[1700000000123] [info] kept\n");

    // A valid time again, so the error expected next can come only from the folder and not from
    // the clock check.
    m_platform.clock_ms = 1;
    ASSERT_TRUE(write_file_atomic(at("plain"), "").ok());
    m_platform.home = at("plain");  // the database folder would lie below a regular file
    EXPECT_EQ(append("info", "x").value, OrderedJson("Not a directory (os error 20)"));
}

TEST_F(LogFile, ALogPathThatIsAFolderAnswersTheSystemText) {
    // The database folder exists here, so creating it succeeds and the failure comes from opening
    // a directory for writing.
    fs::create_directories(at("home/.tobrisk/tobrisk.log"));
    EXPECT_EQ(append("info", "x").value, OrderedJson("Is a directory (os error 21)"));
}

}  // namespace
}  // namespace tobrisk
