/*
 * Opens libraries from different starting points (no folder, an older file, a foreign file, a file
 * that is no database) and checks what is left on disk and in DbState. Most tests prepare a file
 * in a temporary folder, let a DbState open it, and read the outcome back with SQL on the
 * connection that state holds. Opening a file again means ending one DbState and building another
 * on the same path. The last tests cover changing folders and the lock that an exception leaves
 * poisoned.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "db/db_test_support.h"
#include "db/library_store.h"

namespace tobrisk {
namespace {

using testing::TempFolder;
using testing::open_library;
using testing::query_text;
using testing::run_sql;

// In the order of their ids in a fresh library: the entry at index 0 has id 1, so Via-3810 at
// index 8 has id 9.
const char* const kReferenceNames[] = {
    "Copper", "Aluminum 6061", "FR-4", "Solder (SAC305)", "Silicon", "Ceramic (Alumina)",
    "TIM-3", "TIM-6", "Via-3810", "Typical Plastic Package"};

// Joins the numeric columns of one material into a single text, for example
// "3|0.3|0.3|0.3|1850.0|1200.0|0.9". In SQL a NULL operand makes the whole `||` chain NULL, so
// this suits only rows with every column filled. `name` goes into the statement as it is and must
// not contain a single quote.
std::string material_row(sqlite3* db, const std::string& name) {
    return query_text(db,
                      "SELECT id || '|' || thermal_conductivity || '|' || thermal_conductivity_horizontal || '|' || "
                      "thermal_conductivity_vertical || '|' || density || '|' || specific_heat || '|' || emissivity "
                      "FROM materials WHERE name = '" + name + "'");
}

TEST(LibraryOpen, AFreshFolderGetsTheFileTablesAndTheTenReferenceMaterialsInOrder) {
    TempFolder tmp;
    // Neither "a" nor "b" exists, so the open has to create more than one folder level.
    DbState state((tmp.path() / "a/b/tobrisk.db").string());
    EXPECT_FALSE(std::filesystem::exists(tmp.path() / "a")) << "nothing is touched before first use";
    sqlite3* db = open_library(state);
    ASSERT_TRUE(db);
    EXPECT_TRUE(std::filesystem::exists(tmp.path() / "a/b/tobrisk.db"));

    auto materials = query_materials(db, "");
    ASSERT_TRUE(materials);
    ASSERT_EQ(materials->size(), 10u);
    for (int id = 1; id <= 10; ++id) {
        EXPECT_EQ(query_text(db, "SELECT name FROM materials WHERE id = " + std::to_string(id)), kReferenceNames[id - 1]);
    }
    // The horizontal value (38) differs from the vertical one (10) here, so swapped columns would
    // show; in FR-4 all three conductivities are equal.
    EXPECT_EQ(material_row(db, "Via-3810"), "9|10.0|38.0|10.0|8900.0|385.0|0.35");
    EXPECT_EQ(material_row(db, "FR-4"), "3|0.3|0.3|0.3|1850.0|1200.0|0.9");
    EXPECT_EQ(query_text(db, "SELECT COUNT(*) FROM parts"), "0");
    EXPECT_EQ(query_text(db, "PRAGMA journal_mode"), "delete") << "the rollback journal stays";
    // A limit of -1 makes sqlite3_limit report the current value without changing it.
    EXPECT_EQ(sqlite3_limit(db, SQLITE_LIMIT_VARIABLE_NUMBER, -1), 32766);
}

// The tables are declared from the record tables; a file made today must still declare them
// exactly as the files already on users' disks do.
TEST(LibraryOpen, AFreshFileDeclaresItsTablesAsEarlierVersionsDid) {
    TempFolder tmp;
    DbState state(tmp.file("tobrisk.db"));
    sqlite3* db = open_library(state);
    ASSERT_TRUE(db);
    // sqlite_master keeps the text of each CREATE TABLE, so even a change of spacing or column
    // order shows. Descending names put parts before materials, and the last char(10) supplies the
    // newline at the end of the fixture file.
    EXPECT_EQ(query_text(db, "SELECT group_concat(sql || ';', char(10)) || char(10) FROM (SELECT sql FROM "
                             "sqlite_master WHERE name IN ('parts', 'materials') ORDER BY name DESC)"),
              testing::read_fixture("fresh_library_tables.sql"));
}

// Each case edits the materials of an opened library, then opens it again.
struct ReopenCase {
    const char* name;
    const char* edit;
    // Must yield a single value, as query_text compares one text. SQLite writes a comparison as 1
    // or 0, so "1 10" means that the lowest id is above 10 and there are ten rows.
    const char* check_sql;
    const char* expected;
};

TEST(LibraryOpen, ReopeningSeedsOnlyAnEmptyTableAndRestoresTheManagedMaterials) {
    // Seeding looks at whether the table is empty, not at which names are missing: without Copper
    // nine rows remain and it stays away. The managed materials are checked at every open instead,
    // so TIM-6 returns and an edited TIM-3 gets its density of 2500 back. Ids of deleted rows are
    // not given out again, so anything inserted anew lands above the original 1 to 10.
    const ReopenCase cases[] = {
        {"all deleted: seeded again with new ids", "DELETE FROM materials",
         "SELECT (MIN(id) > 10) || ' ' || COUNT(*) FROM materials", "1 10"},
        {"Copper deleted: no seeding", "DELETE FROM materials WHERE name = 'Copper'",
         "SELECT COUNT(*) || ' ' || (SELECT COUNT(*) FROM materials WHERE name = 'Copper') FROM materials", "9 0"},
        {"TIM-6 deleted: back with a new id", "DELETE FROM materials WHERE name = 'TIM-6'",
         "SELECT (id > 10) || ' ' || thermal_conductivity FROM materials WHERE name = 'TIM-6'", "1 6.0"},
        {"TIM-3 edited: values restored, id kept", "UPDATE materials SET density = 3000 WHERE name = 'TIM-3'",
         "SELECT id || ' ' || density FROM materials WHERE name = 'TIM-3'", "7 2500.0"},
        {"an ordinary material keeps the user's edit", "UPDATE materials SET density = 3000 WHERE name = 'Copper'",
         "SELECT density FROM materials WHERE name = 'Copper'", "3000.0"},
    };
    for (const ReopenCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder tmp;
        {
            // The inner scope ends this state and its connection before the second one opens, so
            // the check sees only what reached the file.
            DbState first(tmp.file("tobrisk.db"));
            run_sql(open_library(first), c.edit);
        }
        DbState second(tmp.file("tobrisk.db"));
        EXPECT_EQ(query_text(open_library(second), c.check_sql), c.expected);
    }
}

TEST(LibraryOpen, AnOlderFileGainsTheNewColumnsAndItsLegacyMaterialIsRenamedInPlace) {
    TempFolder tmp;
    testing::write_database(tmp.file("tobrisk.db"), testing::read_fixture("older_library.sql"));
    DbState state(tmp.file("tobrisk.db"));
    sqlite3* db = open_library(state);
    ASSERT_TRUE(db);

    auto parts = query_parts(db, "");
    ASSERT_TRUE(parts) << parts.error().message;
    ASSERT_EQ(parts->size(), 1u);
    EXPECT_EQ(parts->front().fields.power, 1.5);
    // This column and material_name are new to the older file; a part stored before they existed
    // reads as having no value, not zero or an empty text.
    EXPECT_FALSE(parts->front().fields.rja);
    EXPECT_FALSE(parts->front().fields.material_name);
    EXPECT_EQ(parts->front().created_at, "2021-03-04 05:06:07");

    // Not empty, so not seeded: the user's three rows plus the three other managed materials.
    EXPECT_EQ(query_text(db, "SELECT group_concat(name, ',') FROM (SELECT name FROM materials ORDER BY id)"),
              "Copper,TIM-3,Kapton,TIM-6,Via-3810,Typical Plastic Package");
    // The renamed row is still the user's own: id 2 and its creation time survive, and only the
    // name and the material values are brought up to date.
    EXPECT_EQ(query_text(db, "SELECT id || ' ' || thermal_conductivity || ' ' || created_at FROM materials "
                             "WHERE name = 'TIM-3'"),
              "2 3.0 2021-01-02 00:00:00");
    EXPECT_EQ(material_row(db, "TIM-3"), "2|3.0|3.0|3.0|2500.0|1000.0|0.95");
    // Kapton is the user's material, so the added columns stay NULL; the managed TIM-3 above has
    // them filled with 3.0. SQLite gives 1 when both tests hold.
    EXPECT_EQ(query_text(db, "SELECT thermal_conductivity_horizontal IS NULL AND thermal_conductivity_vertical "
                             "IS NULL FROM materials WHERE name = 'Kapton'"),
              "1");
    EXPECT_EQ(query_text(db, "SELECT density FROM materials WHERE name = 'Copper'"), "8900.0");
}

TEST(LibraryOpen, ALegacyMaterialBesideTim3IsRemovedAndTim3KeepsItsId) {
    TempFolder tmp;
    // The fixture holds three materials, so the added TIM-3 takes id 4. Renaming the legacy row
    // would now produce a second TIM-3, which is why that row is removed and id 4 stays.
    testing::write_database(tmp.file("tobrisk.db"),
                            testing::read_fixture("older_library.sql") +
                                "INSERT INTO materials (name, thermal_conductivity, density, specific_heat, emissivity)"
                                " VALUES ('TIM-3', 3, 2500, 1000, 0.95);");
    DbState state(tmp.file("tobrisk.db"));
    sqlite3* db = open_library(state);
    EXPECT_EQ(query_text(db, "SELECT COUNT(*) FROM materials WHERE name = 'TIM (Silicone)'"), "0");
    EXPECT_EQ(query_text(db, "SELECT id FROM materials WHERE name = 'TIM-3'"), "4");
}

TEST(LibraryOpen, AColumnNamedInCapitalsCountsAsPresent) {
    TempFolder tmp;
    // SQLite compares column names without regard to case, so adding `rja` beside `RJA` would fail
    // as a duplicate and roll back the whole open. The check for existing columns has to ignore
    // case as well.
    testing::write_database(tmp.file("tobrisk.db"),
                            "CREATE TABLE parts (id INTEGER PRIMARY KEY AUTOINCREMENT, part_number TEXT NOT NULL "
                            "UNIQUE, RJA REAL, material_name TEXT);");
    DbState state(tmp.file("tobrisk.db"));
    sqlite3* db = open_library(state);
    EXPECT_EQ(query_text(db, "SELECT COUNT(*) FROM pragma_table_info('parts') WHERE lower(name) = 'rja'"), "1");
}

TEST(LibraryOpen, AFailedOpenLeavesTheSlotEmptyAndTheNextCallTriesAgain) {
    TempFolder tmp;
    std::ofstream(tmp.file("plain-file")) << "x";
    std::ofstream(tmp.file("tobrisk.db")) << "this is a text file, not a library\n";

    DbState below_file(tmp.file("plain-file") + "/lib/tobrisk.db");
    // The second round shows that a failed open leaves nothing behind: the slot is filled only
    // after success, and an error that is returned, not thrown, does not poison the lock.
    for (int attempt = 0; attempt < 2; ++attempt) {
        Status s = ensure_open(below_file);
        ASSERT_FALSE(s);
        EXPECT_EQ(s.error().message, "Not a directory (os error 20)");
        EXPECT_FALSE(below_file.connection);
    }

    // Opening such a file succeeds at first, because SQLite does not read the header until a
    // statement needs it. The message comes from BEGIN IMMEDIATE, and the handle is closed again
    // without reaching the state.
    DbState not_a_database(tmp.file("tobrisk.db"));
    Status s = ensure_open(not_a_database);
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().message, "file is not a database");
    EXPECT_FALSE(not_a_database.connection);
}

TEST(LibraryOpen, AnOpenThatFailsPartWayLeavesTheFileAsItWas) {
    struct Case {
        const char* name;
        const char* sql;
        const char* error;
    };
    // Each file fails at a different step: an insert names a column the foreign table lacks, a
    // column is added to a view, and an insert leaves a required column without a value. The
    // errors come from statements inside the transaction, so its rollback must undo whatever ran
    // before them.
    const Case cases[] = {
        {"another program's materials", "CREATE TABLE materials (id INTEGER PRIMARY KEY, k REAL);",
         "table materials has no column named name"},
        {"parts is a view", "CREATE TABLE t (x); CREATE VIEW parts AS SELECT 1 AS id;", "Cannot add a column to a view"},
        {"a newer library's required column",
         "CREATE TABLE materials (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL UNIQUE, thermal_conductivity REAL "
         "NOT NULL, density REAL NOT NULL, specific_heat REAL NOT NULL, emissivity REAL NOT NULL, notes TEXT, created_at TEXT, "
         "updated_at TEXT, grade TEXT NOT NULL);",
         "NOT NULL constraint failed: materials.grade"},
    };
    // Sorting by name makes the texts before and after comparable. Indexes that SQLite creates
    // itself have a NULL `sql`, which group_concat skips.
    const char* schema_sql = "SELECT group_concat(sql, ';') FROM (SELECT sql FROM sqlite_master ORDER BY name)";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder tmp;
        testing::write_database(tmp.file("tobrisk.db"), c.sql);
        std::string before;
        {
            // Read through a plain connection, since ensure_open would itself try to upgrade the
            // file. The handle closes it at the end of the block, before the state opens the same
            // file.
            sqlite3* raw = nullptr;
            ASSERT_EQ(sqlite3_open(tmp.file("tobrisk.db").c_str(), &raw), SQLITE_OK);
            SqliteHandle db(raw);
            before = query_text(raw, schema_sql);
        }
        DbState state(tmp.file("tobrisk.db"));
        Status s = ensure_open(state);
        ASSERT_FALSE(s);
        EXPECT_EQ(s.error().message, c.error);
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(tmp.file("tobrisk.db").c_str(), &raw), SQLITE_OK);
        SqliteHandle db(raw);
        EXPECT_EQ(query_text(raw, schema_sql), before) << "no table made, no column added";
    }
}

TEST(LibraryOpen, ARelativePathThatReadsLikeAnAddressIsAFileName) {
    TempFolder tmp;
    // The working directory belongs to the whole process, so it is kept here and set back at the
    // end; the paths have to be relative for this test to mean anything.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(tmp.path());
    for (const char* folder : {"file:lib?mode=memory", "file:lib2", "file::memory:"}) {
        SCOPED_TRACE(folder);
        const std::string relative = std::string(folder) + "/tobrisk.db";
        {
            DbState state(relative);
            ASSERT_TRUE(upsert_part(open_library(state), PartRecordInput{.part_number = "KEEP-ME"}));
        }
        // The folder's name on disk is the literal text, question mark and colons included.
        // Together with the part found by a second state this proves a real file: a library in
        // memory would have vanished with the first connection.
        EXPECT_TRUE(std::filesystem::is_regular_file(tmp.path() / folder / "tobrisk.db"));
        DbState again(relative);
        EXPECT_EQ(query_text(open_library(again), "SELECT part_number FROM parts"), "KEEP-ME");
    }
    std::filesystem::current_path(previous);
}

TEST(LibraryOpen, SwitchingOpensTheNewFolderAtOnceAndSwitchingBackFindsTheOldParts) {
    TempFolder tmp;
    DbState state(tmp.file("one/tobrisk.db"));
    ASSERT_TRUE(upsert_part(open_library(state), PartRecordInput{.part_number = "KEEP-ME"}));

    ASSERT_TRUE(switch_database(state, tmp.file("two")));
    EXPECT_EQ(state.db_path, tmp.file("two/tobrisk.db"));
    ASSERT_TRUE(state.connection) << "opened at once, not on the next command";
    EXPECT_EQ(query_text(state.connection.get(), "SELECT COUNT(*) FROM materials"), "10");
    // The new folder gets a library of its own with the reference materials; parts are not carried
    // over.
    EXPECT_EQ(query_text(state.connection.get(), "SELECT COUNT(*) FROM parts"), "0");

    ASSERT_TRUE(switch_database(state, tmp.file("one")));
    EXPECT_EQ(query_text(state.connection.get(), "SELECT part_number FROM parts"), "KEEP-ME");

    std::ofstream(tmp.file("blocker")) << "x";
    Status failed = switch_database(state, tmp.file("blocker"));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message, "Not a directory (os error 20)");
    EXPECT_EQ(state.db_path, tmp.file("blocker/tobrisk.db")) << "the new path stays for the next try";
    // The old connection is closed before the new path is tried, so a failed switch leaves no
    // connection at all and does not fall back to folder "one".
    EXPECT_FALSE(state.connection);
}

TEST(LibraryOpen, ALockLeftByAnEscapingExceptionIsPoisonedForTheRestOfTheRun) {
    TempFolder tmp;
    DbState state(tmp.file("tobrisk.db"));
    ASSERT_TRUE(ensure_open(state));
    try {
        // The lease lives inside the try block, so unwinding destroys it while the exception is in
        // flight. HeldLock counted 0 uncaught exceptions when it was built and now counts 1, so it
        // sets the poisoned flag, still holding the mutex.
        auto lease = lock_connection(state);
        ASSERT_TRUE(lease);
        throw std::runtime_error("a store operation went wrong");
    } catch (const std::runtime_error&) {
    }
    const std::string poisoned = "poisoned lock: another task failed inside";
    // The connection is still open, yet this fails because the lock is taken before the slot is
    // looked at. Each refused attempt releases the mutex again, so the calls below get the same
    // text instead of waiting forever.
    Status open = ensure_open(state);
    ASSERT_FALSE(open);
    EXPECT_EQ(open.error().message, poisoned);
    auto lease = lock_connection(state);
    ASSERT_FALSE(lease);
    EXPECT_EQ(lease.error().message, poisoned);
    Status switched = switch_database(state, tmp.file("elsewhere"));
    ASSERT_FALSE(switched);
    EXPECT_EQ(switched.error().message, poisoned);
    EXPECT_EQ(state.db_path, tmp.file("tobrisk.db")) << "a switch stopped at the first lock changes nothing";
}

}  // namespace
}  // namespace tobrisk
