/*
 * Sends library commands through dispatch_command as a name and JSON text, and compares each reply
 * as one string. The fixture gives every test its own temporary folder and a DbState whose library
 * is opened by the first command that needs it. Within a test the calls share that library, so
 * rows and ids left by one case are the input of later ones and their order matters. One test adds
 * a second state with an unusable path, which shows whether a call tried to open the library.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "common/command_table.h"
#include "common/platform.h"
#include "common/test_platform.h"
#include "db/db_test_support.h"

namespace tobrisk {
namespace {

using testing::TempFolder;

// Members are built in the order they are declared and destroyed in reverse. `db` therefore comes
// after `tmp`: its path is made by tmp.file, and its connection is gone before the folder object
// is.
class LibraryCommands : public ::testing::Test {
protected:
    /// "ok <value>" or "error <text>", the value as compact JSON.
    std::string call(DbState& db, const std::string& name, const std::string& args) {
        CommandContext ctx{db, platform};
        auto reply = dispatch_command(CommandCall{name, Json::parse(args)}, ctx);
        if (!reply) return "not found";
        // An error that is a plain string is shown without JSON quotes, so expected texts can be
        // written as the page reads them. A success is dumped as JSON, so a command without a
        // result reads "ok null".
        return (reply->ok ? "ok " : "error ") +
               (reply->value.is_string() && !reply->ok ? reply->value.get<std::string>() : reply->value.dump());
    }
    std::string call(const std::string& name, const std::string& args) { return call(db, name, args); }

    testing::ScriptedPlatform platform;
    TempFolder tmp;
    DbState db{tmp.file("lib/tobrisk.db")};
};

TEST_F(LibraryCommands, EveryCommandAnswersThroughTheDispatcher) {
    struct Case {
        const char* name;
        const char* args;
        const char* expected;  // exact reply, a prefix ending in "*", or "~" and a part of it
    };
    // The cases run in order on one library. The first filled import stores B2 as id 1 and A1,
    // given as a positional array, as id 2; the row with a blank number is skipped, hence 2 and
    // not 3. The listing then starts with A1 despite its higher id, and C3 becomes id 3. A single
    // space as `q` finds nothing, while null or no `q` lists the parts. Deleting an absent part or
    // material answers null, but updating a material id that does not exist is an error.
    const Case cases[] = {
        {"db_import_rows", R"({"rows":[]})", R"(ok {"imported":0,"message":"Imported 0 parts","added":0,"replaced":0})"},
        {"db_import_rows",
         R"({"rows":[{"partNumber":"B2","power":2},["A1","V1",null,1.5,null,null,null,null,null,null,null,null,null,null],{"partNumber":"  "}]})",
         R"(ok {"imported":2,"message":"Imported 2 parts","added":2,"replaced":0})"},
        {"db_get_parts", R"({"q":null})", R"(ok [{"id":2,"partNumber":"A1","vendorCode":"V1",*)"},
        {"db_get_parts", R"({})", R"(ok [{"id":2,"partNumber":"A1",*)"},
        {"db_get_parts", R"({"q":"b"})", R"(ok [{"id":1,"partNumber":"B2","vendorCode":null,"description":null,"power":2.0,*)"},
        {"db_get_parts", R"({"q":" "})", "ok []"},
        {"db_upsert_part", R"({"part":{"partNumber":"C3","rja":12.5,"createdAt":"ignored"}})",
         R"(ok {"id":3,"partNumber":"C3",*)"},
        {"db_batch_get_parts", R"({"partNumbers":["C3","C3","nope"]})", R"(ok [{"id":3,"partNumber":"C3",*)"},
        {"db_delete_part", R"({"partNumber":"C3"})", "ok null"},
        {"db_delete_part", R"({"partNumber":"C3"})", "ok null"},
        {"db_get_materials", R"({"q":"Via"})", R"(ok [{"id":9,"name":"Via-3810","thermalConductivity":10.0,"thermalConductivityHorizontal":38.0,*)"},
        {"db_upsert_material",
         R"({"material":{"name":"Gap pad","thermalConductivity":12,"density":1,"specificHeat":2,"emissivity":0.9}})",
         R"(~"name":"Gap pad","thermalConductivity":12.0,"thermalConductivityHorizontal":12.0,"thermalConductivityVertical":12.0,)"},
        {"db_upsert_material",
         R"({"material":{"id":404,"name":"Copper","thermalConductivity":1,"density":1,"specificHeat":1,"emissivity":1}})",
         "error Query returned no rows"},
        {"db_upsert_material",
         R"({"material":{"name":" ","thermalConductivity":1,"density":1,"specificHeat":1,"emissivity":1}})",
         "error Material name cannot be empty"},
        {"db_delete_material", R"({"id":404})", "ok null"},
        {"db_delete_material", R"({"id":1})", "ok null"},
        // arguments that cannot be read
        {"db_upsert_part", R"({"part":{"power":1}})",
         "error invalid args `part` for command `db_upsert_part`: missing field `partNumber`"},
        {"db_upsert_part", R"({"part":{"partNumber":"X","power":"2"}})",
         "error invalid args `part` for command `db_upsert_part`: invalid type: string \"2\", expected f64"},
        {"db_import_rows", R"({"rows":[{"partNumber":"D4"},{"partNumber":7}]})",
         "error invalid args `rows` for command `db_import_rows`: invalid type: integer `7`, expected a string"},
        {"db_delete_material", R"({"id":1.5})",
         "error invalid args `id` for command `db_delete_material`: invalid type: floating point `1.5`, expected i64"},
        {"db_delete_material", R"({"id":null})",
         "error invalid args `id` for command `db_delete_material`: invalid type: null, expected i64"},
        {"db_batch_get_parts", R"({})",
         "error invalid args `partNumbers` for command `db_batch_get_parts`: command db_batch_get_parts missing required key partNumbers"},
        {"db_get_parts", R"({"q":3})", "error invalid args `q` for command `db_get_parts`: invalid type: integer `3`, expected a string"},
    };
    for (const Case& c : cases) {
        std::string got = call(c.name, c.args);
        std::string want = c.expected;
        if (want.starts_with('~')) {
            EXPECT_NE(got.find(want.substr(1)), std::string::npos) << c.name << " " << c.args << "\n" << got;
        } else if (want.ends_with('*')) {
            // Both sides are cut to the prefix length without its "*", so a reply shorter than the
            // prefix still fails and the two texts are printed side by side.
            EXPECT_EQ(got.substr(0, want.size() - 1), want.substr(0, want.size() - 1)) << c.name << " " << c.args;
        } else {
            EXPECT_EQ(got, want) << c.name << " " << c.args;
        }
    }
    // D4 was the readable first row of the import whose second row had a number for `partNumber`.
    // All rows are read before the store operation starts, so one bad row keeps the good ones out
    // too.
    EXPECT_EQ(call("db_get_parts", R"({"q":"D4"})"), "ok []") << "a rejected call runs nothing";
}

TEST_F(LibraryCommands, MatchPartsAnswersOnlyThePartsABoardsKeysMatchAndTheLibrarySize) {
    // Stored as written; matched the way the page matches: trimmed, one quote off each end,
    // lower-cased by the full Unicode mapping (a final sigma, a dotted capital I).
    ASSERT_EQ(call("db_import_rows",
                   R"({"rows":[{"partNumber":"ABC-1"},{"partNumber":" 'Xy-2\" "},{"partNumber":"ΣΑΣ"},{"partNumber":"İx"},)"
                   R"({"partNumber":"other"},{"partNumber":"abc-1"},{"partNumber":"\u3000Ünï\u00a0"}]})"),
              R"(ok {"imported":7,"message":"Imported 7 parts","added":7,"replaced":0})");
    struct Case {
        const char* keys;
        std::vector<std::string> numbers;
    };
    // Keys must arrive already normalised: "abc-1" finds both spellings, while "ABC-1" finds none.
    // The expected numbers follow the bytes of the stored text, not the order of the keys: a space
    // (0x20), then İ (0xC4), Σ (0xCE) and the wide space U+3000 (0xE3).
    const Case cases[] = {
        {R"(["abc-1"])", {"ABC-1", "abc-1"}},
        {R"(["xy-2", "σας", "i̇x", "ünï"])", {" 'Xy-2\" ", "İx", "ΣΑΣ", "\u3000Ünï\u00a0"}},
        {R"(["ABC-1", "nope", ""])", {}},
        {R"([])", {}},
    };
    for (const Case& c : cases) {
        const std::string got = call("db_match_parts", std::string(R"({"keys":)") + c.keys + "}");
        ASSERT_TRUE(got.starts_with("ok ")) << got;
        const Json answer = Json::parse(got.substr(3));
        // The count covers the whole library, so it stays 7 when no key matches and when the key
        // list is empty.
        EXPECT_EQ(answer["libraryCount"], 7) << c.keys;
        std::vector<std::string> numbers;
        for (const Json& part : answer["parts"]) numbers.push_back(part["partNumber"]);
        EXPECT_EQ(numbers, c.numbers) << c.keys;
    }
    EXPECT_EQ(call("db_match_parts", R"({})"),
              "error invalid args `keys` for command `db_match_parts`: command db_match_parts missing required key keys");
}

TEST_F(LibraryCommands, AnEmptyBatchNeverOpensTheLibraryWhileEveryOtherCommandDoes) {
    // A regular file stands where the library's folder should be, so creating the folder fails
    // whatever rights the test runs with.
    std::ofstream(tmp.file("plain")) << "x";
    DbState unreachable(tmp.file("plain") + "/tobrisk.db");
    EXPECT_EQ(call(unreachable, "db_batch_get_parts", R"({"partNumbers":[]})"), "ok []");
    EXPECT_FALSE(std::filesystem::exists(tmp.file("lib")));
    // The arguments are all readable on purpose: an unreadable one would be rejected before the
    // library is opened, and the folder error would not appear. An import without rows is listed
    // because, unlike an empty batch of numbers, it still opens the library.
    const std::pair<const char*, const char*> opening[] = {
        {"db_batch_get_parts", R"({"partNumbers":["A"]})"},
        {"db_get_parts", R"({"q":null})"},
        {"db_upsert_part", R"({"part":{"partNumber":"A"}})"},
        {"db_delete_part", R"({"partNumber":"A"})"},
        {"db_import_rows", R"({"rows":[]})"},
        {"db_get_materials", R"({"q":null})"},
        {"db_upsert_material", R"({"material":{"name":"A","thermalConductivity":1,"density":1,"specificHeat":1,"emissivity":1}})"},
        {"db_delete_material", R"({"id":1})"},
    };
    for (const auto& [name, args] : opening) {
        EXPECT_EQ(call(unreachable, name, args), "error Not a directory (os error 20)") << name;
    }
    // The same command on the fixture's usable path: no part is called A, so the answer equals
    // that of an empty list, and only the connection now held shows the difference.
    EXPECT_EQ(call("db_batch_get_parts", R"({"partNumbers":["A"]})"), "ok []");
    EXPECT_TRUE(db.connection) << "one element opens the library first";
}

}  // namespace
}  // namespace tobrisk
