/*
 * These tests run the part store against a real library database, opened for each test in a
 * temporary folder. They cover searching, looking up a batch of numbers, replacing and deleting
 * single parts, and importing many rows in one call. Part numbers are compared exactly when
 * stored, looked up and counted, while the search ignores ASCII case and obeys LIKE wildcards. The
 * import tests empty the table before each case, so the cases don't depend on one another.
 */
#include <gtest/gtest.h>

#include "db/db_test_support.h"
#include "db/library_store.h"

namespace tobrisk {
namespace {

using testing::TempFolder;
using testing::query_text;

class PartStore : public ::testing::Test {
protected:
    void SetUp() override { db = testing::open_library(state); }

    // A failed assertion returns only from this helper, so the test that called it runs on and is
    // still reported as failed.
    void store(const PartRecordInput& p) { ASSERT_TRUE(upsert_part(db, p)); }

    // Keeps the order of the answer, so comparing the joined text also checks the sorting. An
    // error becomes a text that no expected list equals.
    std::string numbers(const Result<std::vector<PartRecord>>& r) {
        if (!r) return "error: " + r.error().message;
        std::string out;
        for (const PartRecord& p : *r) out += (out.empty() ? "" : ",") + p.fields.part_number;
        return out;
    }

    TempFolder tmp;
    // Declared after the folder because its path is taken from it, and destroyed before it.
    DbState state{tmp.file("tobrisk.db")};
    sqlite3* db = nullptr;
};

TEST_F(PartStore, SearchFollowsLikeWithWildcardsAndAnswersInByteOrder) {
    store({.part_number = "R100", .vendor_code = "YAG"});
    store({.part_number = "R10"});
    store({.part_number = "R20", .description = "thick film"});
    store({.part_number = "r5"});
    store({.part_number = "C 1", .description = "50% derated"});
    store({.part_number = "Q1", .description = "fan driver"});
    // The order is by byte: "R10" comes before "R100" as its prefix, and "r5" comes last because
    // small letters follow capitals. In "R_0" the underscore stands for any one character, so R10,
    // R20 and the start of R100 all match. "50%" is searched as "%50%%", which finds the text "50%
    // derated".
    const std::pair<const char*, const char*> cases[] = {
        {"", "C 1,Q1,R10,R100,R20,r5"},
        {" ", "C 1,Q1,R20"},  // a blank in the number or the description
        {"r1", "R10,R100"},
        {"R_0", "R10,R100,R20"},
        {"50%", "C 1"},
        {"%", "C 1,Q1,R10,R100,R20,r5"},
        {"yag", "R100"},
        {"FAN", "Q1"},
        {"zzz", ""},
    };
    for (const auto& [q, expected] : cases) EXPECT_EQ(numbers(query_parts(db, q)), expected) << "q=" << q;
}

TEST_F(PartStore, BatchLookupMatchesExactlyOnceAndStopsAtTheVariableLimit) {
    store({.part_number = "U1"});
    store({.part_number = "U2"});
    // The number beside each list is the count of rows expected. Naming U1 twice gives one row,
    // because IN asks whether a row's number is in the list. "u1" and " U1" find nothing, since
    // neither case nor blanks are evened out, and the unknown U3 is left out without an error.
    const std::pair<std::vector<std::string>, size_t> cases[] = {
        {{}, 0}, {{"U9"}, 0}, {{"U1", "U1"}, 1}, {{"u1", " U1"}, 0}, {{"U2", "U1", "U3"}, 2},
    };
    for (const auto& [list, count] : cases) {
        auto r = get_parts_by_numbers(db, list);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->size(), count) << list.size();
    }
    // SQLite's default limit for variables in one statement. Each number takes one placeholder
    // even when it repeats, so this list just fits and finds the single part U1.
    std::vector<std::string> many(32766, "U1");
    auto at_limit = get_parts_by_numbers(db, many);
    ASSERT_TRUE(at_limit);
    EXPECT_EQ(at_limit->size(), 1u);
    // The 32,767th placeholder makes the statement fail to prepare, so the caller gets an error
    // and not a shortened answer.
    many.push_back("U2");
    auto past_limit = get_parts_by_numbers(db, many);
    ASSERT_FALSE(past_limit);
    EXPECT_EQ(past_limit.error().message, "too many SQL variables");
}

TEST_F(PartStore, UpsertReplacesEveryValueKeepingIdAndCreationTime) {
    auto first = upsert_part(db, {.part_number = "U7", .vendor_code = "V", .power = 1.0, .rja = 40.0,
                                  .footprint = "SOT23", .material_name = "Silicon"});
    ASSERT_TRUE(first);
    EXPECT_EQ(first->fields.rja, 40.0);
    // Backdates both times. The stored text counts whole seconds, so without this the second write
    // could fall into the same second as the first and the check on updated_at would prove
    // nothing.
    testing::run_sql(db, "UPDATE parts SET created_at = '2020-01-01 00:00:00', updated_at = '2020-01-01 00:00:00'");

    // Names only the number and the power. The other fields are absent in the input, and the
    // upsert writes them as NULL over the earlier values.
    auto second = upsert_part(db, {.part_number = "U7", .power = 2.5});
    ASSERT_TRUE(second);
    EXPECT_EQ(second->id, first->id);
    EXPECT_EQ(second->created_at, "2020-01-01 00:00:00");
    EXPECT_NE(second->updated_at, "2020-01-01 00:00:00");
    EXPECT_EQ(second->fields.power, 2.5);
    EXPECT_FALSE(second->fields.rja) << "an input without rja clears it";
    EXPECT_FALSE(second->fields.vendor_code);
    EXPECT_FALSE(second->fields.footprint);
    EXPECT_FALSE(second->fields.material_name);
    EXPECT_EQ(second->created_at.size(), 19u);

    // A number is stored with its blanks, so afterwards only the same text with the same blanks
    // finds it.
    ASSERT_TRUE(upsert_part(db, {.part_number = " U8 "}));
    EXPECT_EQ(numbers(get_parts_by_numbers(db, {"U8"})), "");
    EXPECT_EQ(numbers(get_parts_by_numbers(db, {" U8 "})), " U8 ");

    EXPECT_TRUE(delete_part(db, "U7"));
    // A DELETE that matches no row still runs to its end, which counts as success.
    EXPECT_TRUE(delete_part(db, "never stored"));
    EXPECT_EQ(numbers(query_parts(db, "")), " U8 ");
}

TEST_F(PartStore, ImportSkipsBlankNumbersCountsRepeatsAndKeepsRowsBeforeAFailure) {
    struct Case {
        const char* name;
        std::vector<PartRecordInput> rows;
        const char* expected;  // "<imported>|<stored numbers>|<power of A1>" or "error: ..."
    };
    // A trigger stands in for any row the database refuses.
    testing::run_sql(db, "CREATE TRIGGER refuse BEFORE INSERT ON parts WHEN NEW.part_number = 'BAD' "
                         "BEGIN SELECT RAISE(ABORT, 'row refused'); END");
    const Case cases[] = {
        {"empty", {}, "0||NULL"},
        {"blank numbers skipped", {{.part_number = ""}, {.part_number = "  "}, {.part_number = "\u3000\t"},
                                   {.part_number = "A1"}}, "1|A1|NULL"},
        {"repeats counted once, last wins", {{.part_number = "A1", .power = 1.0}, {.part_number = "A1", .power = 2.0}},
         "1|A1|2.0"},
        {"third row fails", {{.part_number = "A1"}, {.part_number = "A2"}, {.part_number = "BAD"},
                             {.part_number = "A3"}}, "error: row refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the table but leaves the trigger in place for the next case.
        testing::run_sql(db, "DELETE FROM parts");
        auto r = import_part_rows(db, c.rows);
        // RAISE(ABORT) undoes only the statement that failed and leaves the transaction open. A1
        // and A2 stay because the import commits after the failure, and A3 is never reached.
        if (std::string(c.expected).starts_with("error: ")) {
            ASSERT_FALSE(r);
            EXPECT_EQ("error: " + r.error().message, c.expected);
            EXPECT_EQ(numbers(query_parts(db, "")), "A1,A2") << "rows before the failing one stay";
            EXPECT_TRUE(sqlite3_get_autocommit(db)) << "no transaction is left open";
            continue;
        }
        ASSERT_TRUE(r) << r.error().message;
        EXPECT_EQ(r->message, "Imported " + std::to_string(r->imported) + " parts");
        const std::string power = query_text(db, "SELECT power FROM parts WHERE part_number = 'A1'");
        // The empty import stores no A1, for which the query answers "no row". That is mapped to
        // NULL so the expected texts keep one form.
        const std::string got = std::to_string(r->imported) + "|" + numbers(query_parts(db, "")) + "|" +
                                (power == "no row" ? "NULL" : power);
        EXPECT_EQ(got, c.expected);
    }
}

TEST_F(PartStore, ImportCountsAddedAndReplacedParts) {
    struct Case {
        const char* name;
        std::vector<std::string> stored;  // in the library before the import
        std::vector<PartRecordInput> rows;
        const char* expected;  // "<imported> <added> <replaced>"
    };
    // In "a stored number three times" the first C3 is found in the library and counts as
    // replaced. The next two are known as written by this call and change no count, which gives 1
    // imported, 0 added and 1 replaced. In the last case four rows hold three different texts, so
    // three parts are added.
    const Case cases[] = {
        {"all new", {}, {{.part_number = "A1"}, {.part_number = "A2"}}, "2 2 0"},
        {"all stored", {"A1", "A2"}, {{.part_number = "A2"}, {.part_number = "A1"}}, "2 0 2"},
        {"mixed, blanks neither", {"A1"}, {{.part_number = "A1"}, {.part_number = " "}, {.part_number = "B7"}}, "2 1 1"},
        // Counted as parts stored: the second row rewrites the part the first one added.
        {"a number twice", {}, {{.part_number = "C3", .power = 1.0}, {.part_number = "C3", .power = 2.0}}, "1 1 0"},
        {"a stored number three times", {"C3"}, {{.part_number = "C3"}, {.part_number = "C3"}, {.part_number = "C3"}}, "1 0 1"},
        {"letter case differs", {"u1"}, {{.part_number = "U1"}}, "1 1 0"},
        // The library's numbers are exact: these are four parts, though matching reads them alike.
        {"case and blanks", {}, {{.part_number = "DUP1"}, {.part_number = " DUP1 "}, {.part_number = "dup1"}, {.part_number = "DUP1"}}, "3 3 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::run_sql(db, "DELETE FROM parts");
        for (const std::string& n : c.stored) ASSERT_TRUE(upsert_part(db, {.part_number = n}));
        auto r = import_part_rows(db, c.rows);
        ASSERT_TRUE(r) << r.error().message;
        EXPECT_EQ(std::to_string(r->imported) + " " + std::to_string(r->added) + " " + std::to_string(r->replaced),
                  c.expected);
        // Compares the serialized text, which fixes the order of the keys as well as their values.
        EXPECT_EQ(import_result_to_json(*r).dump(),
                  "{\"imported\":" + std::to_string(r->imported) + ",\"message\":\"" + r->message + "\",\"added\":" +
                      std::to_string(r->added) + ",\"replaced\":" + std::to_string(r->replaced) + "}");
    }
}

}  // namespace
}  // namespace tobrisk
