/*
 * Checks the import record at two levels: the functions called directly, and the library commands
 * run through dispatch_command. Each test works in its own temporary folder, and take() and call()
 * turn results into short strings, so one comparison covers success, absence and error. Since
 * take() removes what it reports, the order of the steps within a test matters.
 */
#include "db/import_record.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/command_table.h"
#include "common/test_platform.h"
#include "db/db_test_support.h"

namespace tobrisk {
namespace {

using testing::TempFolder;

class ImportRecord : public ::testing::Test {
protected:
    void SetUp() override { platform.home = tmp.path().string(); }
    // Writes the file directly, past record_import_progress, so that a case can hold a foreign pid
    // or broken text. The folder is created first because an ofstream does not create one.
    void write_record(const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(import_record_path(platform)).parent_path());
        std::ofstream(import_record_path(platform)) << text;
    }
    bool record_exists() const { return std::filesystem::exists(import_record_path(platform)); }
    /// "none", or "<file> <done>/<total>", or "error: ..."
    std::string take(const ProcessAlive& alive = process_alive) {
        auto r = take_cut_short_import(platform, alive);
        if (!r) return "error: " + r.error().message;
        if (!*r) return "none";
        return (*r)->file + " " + std::to_string((*r)->done) + "/" + std::to_string((*r)->total);
    }
    // An error that is a plain string is shown without JSON quotes; every other reply is dumped as
    // JSON.
    std::string call(const std::string& name, const std::string& args) {
        CommandContext ctx{db, platform};
        auto reply = dispatch_command(CommandCall{name, Json::parse(args)}, ctx);
        if (!reply) return "not found";
        return (reply->ok ? "ok " : "error ") +
               (reply->value.is_string() && !reply->ok ? reply->value.get<std::string>() : reply->value.dump());
    }

    testing::ScriptedPlatform platform;
    TempFolder tmp;
    // Initialised from `tmp`, so it must be declared after it; the connection is then also closed
    // before the folder is deleted.
    DbState db{tmp.file("lib/tobrisk.db")};
};

TEST_F(ImportRecord, AnImportOfThisProcessIsToldOnceAndAFinishedOneNever) {
    EXPECT_EQ(take(), "none") << "no record yet, no data folder yet";
    ASSERT_TRUE(record_import_progress(platform, {"parts.xlsx", 66000, 200000}));
    EXPECT_EQ(take(), "parts.xlsx 66000/200000");
    EXPECT_EQ(take(), "none") << "told once";

    // The second call reaches 4000 of 4000, so it removes the record that the first one wrote.
    ASSERT_TRUE(record_import_progress(platform, {"parts.xlsx", 2000, 4000}));
    ASSERT_TRUE(record_import_progress(platform, {"parts.xlsx", 4000, 4000}));
    EXPECT_FALSE(record_exists()) << "all rows done: the import finished";
    ASSERT_TRUE(record_import_progress(platform, {"parts.xlsx", 0, 10}));
    ASSERT_TRUE(clear_import_record(platform));
    EXPECT_EQ(take(), "none");
}

// The liveness answer comes from the table, so the result does not depend on whether pid 999999
// exists on the machine. `kept` tells a record left for its owner apart from one thrown away, as
// both give "none".
TEST_F(ImportRecord, ARecordOfAnotherProcessIsToldOnlyOnceThatProcessHasEnded) {
    const struct {
        const char* name;
        std::string text;
        bool alive;
        const char* expected;
        bool kept;
    } cases[] = {
        {"another instance still importing", R"({"file":"a.xlsx","done":5,"total":9,"pid":999999})", true, "none", true},
        {"an instance that has ended", R"({"file":"a.xlsx","done":5,"total":9,"pid":999999})", false, "a.xlsx 5/9", false},
        {"not JSON", "{\"file\":", false, "none", false},
        {"done past total", R"({"file":"a.xlsx","done":10,"total":9,"pid":999999})", false, "none", false},
        {"no pid", R"({"file":"a.xlsx","done":1,"total":9})", false, "none", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Opening the stream truncates the file, so the record kept by the first case does not
        // leak into the next.
        write_record(c.text);
        EXPECT_EQ(take([&](pid_t) { return c.alive; }), c.expected);
        EXPECT_EQ(record_exists(), c.kept);
    }
}

// Follows one import through its batches: stored, refused, finished, unnamed and out of range. The
// first command also opens the connection that run_sql needs for the trigger.
TEST_F(ImportRecord, TheImportCommandRecordsEachCommittedBatch) {
    const std::string rows = R"([{"partNumber":"A1"},{"partNumber":"A2"}])";
    EXPECT_EQ(call("db_import_rows", R"({"rows":)" + rows + R"(,"importFile":"big.xlsx","rowsBefore":0,"rowsAfter":2,"rowsTotal":6})"),
              R"(ok {"imported":2,"message":"Imported 2 parts","added":2,"replaced":0})");
    EXPECT_EQ(take(), "big.xlsx 2/6") << "the first batch stored two of six rows";
    // take() has just removed the record, so it is put back; otherwise its absence after the
    // refused batch would prove nothing.
    ASSERT_TRUE(record_import_progress(platform, {"big.xlsx", 2, 6}));

    // A batch the database refuses ends the import with its message, and the record with it.
    testing::run_sql(db.connection.get(), "CREATE TRIGGER refuse BEFORE INSERT ON parts WHEN NEW.part_number = 'BAD' "
                                          "BEGIN SELECT RAISE(ABORT, 'row refused'); END");
    EXPECT_EQ(call("db_import_rows", R"({"rows":[{"partNumber":"BAD"}],"importFile":"big.xlsx","rowsBefore":2,"rowsAfter":3,"rowsTotal":6})"),
              "error row refused");
    EXPECT_FALSE(record_exists());

    // The last batch (three rows of the workbook that name two parts) finishes the import.
    EXPECT_EQ(call("db_import_rows", R"({"rows":)" + rows + R"(,"importFile":"big.xlsx","rowsBefore":3,"rowsAfter":6,"rowsTotal":6})").substr(0, 2), "ok");
    // rowsAfter equals rowsTotal (6 of 6), which is what ends the record, not the two parts
    // stored.
    EXPECT_FALSE(record_exists());

    // A page's import without a file name (the library page of an older build) records nothing.
    EXPECT_EQ(call("db_import_rows", R"({"rows":)" + rows + "}").substr(0, 2), "ok");
    EXPECT_FALSE(record_exists());

    // rowsAfter is 7 in an import of 6 rows, so the batch is refused; the next call shows that no
    // record came of it.
    EXPECT_EQ(call("db_import_rows", R"({"rows":)" + rows + R"(,"importFile":"big.xlsx","rowsBefore":5,"rowsAfter":7,"rowsTotal":6})"),
              "error invalid args `rowsBefore` for command `db_import_rows`: the batch does not lie within the import's rows");
    EXPECT_EQ(call("db_take_cut_short_import", "{}"), "ok null");
    // The literal is split because `d` is a hex digit and would be read as part of the escape
    // before it. The name must come back with its UTF-8 bytes unchanged.
    ASSERT_TRUE(record_import_progress(platform, {"b\xC3\xA4" "d.xlsx", 2000, 200000}));
    EXPECT_EQ(call("db_take_cut_short_import", "{}"), "ok {\"file\":\"b\xC3\xA4" "d.xlsx\",\"done\":2000,\"total\":200000}");
}

}  // namespace
}  // namespace tobrisk
