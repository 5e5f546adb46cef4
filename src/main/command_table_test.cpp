/*
 * These tests check the command table from three sides: the rows themselves, the dispatcher that
 * finds a row by name and runs it, and the readers that take typed arguments out of a call. The
 * dispatcher tests use real file commands with a scripted platform, so dialogs are recorded and
 * not shown. The reader tests use a made-up command name and call the readers directly, which
 * covers argument kinds the file commands don't have. The last tests pin which commands may run on
 * a worker or answer ahead. Rejection texts are compared word for word, so a change in wording
 * fails here.
 */
#include "common/command_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <stdexcept>

#include "common/atomic_file.h"
#include "common/platform.h"
#include "common/test_platform.h"
#include "db/db.h"
#include "main/fs_commands.h"

namespace tobrisk {
namespace {

TEST(CommandTable, NamesAreUniqueAndSorted) {
    std::set<std::string_view> seen;
    std::string_view last;
    for (const CommandRow& row : command_table()) {
        EXPECT_TRUE(seen.insert(row.name).second) << row.name;
        // The empty view that `last` starts with sorts before any name, so the first row passes
        // too. The comparison is strict and goes by byte.
        EXPECT_LT(last, row.name);
        last = row.name;
    }
}

TEST(CommandTable, UnknownNamesAreNotDispatched) {
    testing::ScriptedPlatform platform;
    DbState db("/nonexistent/tobrisk.db");
    CommandContext ctx{db, platform};
    // An empty name, wrong case, a trailing blank and an unknown name: the lookup takes only the
    // exact text.
    for (const char* name : {"", "FS_READ_TEXT_FILE", "fs_read_text_file ", "no_such_command"}) {
        // An empty optional means that no row was found, which differs from a failed reply of a
        // command that ran.
        EXPECT_FALSE(dispatch_command(CommandCall{name}, ctx).has_value()) << name;
    }
    // The name is repeated as it came, trailing blank included, which is why two blanks stand
    // before "not found".
    EXPECT_EQ(command_not_found_text("fs_read_text_file "), "Command fs_read_text_file  not found");
}

TEST(CommandTable, AnythingABodyThrowsIsAnsweredAsAFailure) {
    // Not derived from std::exception, so a handler for that type alone would let it through.
    struct NotAnException {};
    struct Row {
        CommandAdapter run;
        std::string failure;
    };
    // A standard exception is answered with its own text. A thrown struct or number has none, so a
    // fixed text names the command. The last row lets an argument reader reject the call from
    // inside the body, and its message arrives unchanged.
    const Row rows[] = {
        {[](const CommandArgs&, CommandContext&) -> CommandReply { throw std::runtime_error("disk on fire"); }, "disk on fire"},
        {[](const CommandArgs&, CommandContext&) -> CommandReply { throw NotAnException{}; },
         "Command local_cmd failed with an unexpected error"},
        {[](const CommandArgs&, CommandContext&) -> CommandReply { throw 42; }, "Command local_cmd failed with an unexpected error"},
        {[](const CommandArgs& a, CommandContext&) -> CommandReply { return CommandReply::success(a.text("path")); },
         "invalid args `path` for command `local_cmd`: command local_cmd missing required key path"},
    };
    testing::ScriptedPlatform platform;
    DbState db("/nonexistent/tobrisk.db");
    CommandContext ctx{db, platform};
    for (const Row& row : rows) {
        // Runs a row made on the spot, so the name need not be in the table.
        const CommandReply reply = run_command_row({"local_cmd", row.run}, CommandCall{"local_cmd"}, ctx);
        EXPECT_FALSE(reply.ok);
        EXPECT_EQ(reply.value, row.failure);
    }
}

// --- Argument rejection, through the dispatcher with real fs_ rows ---------------------------

class Dispatch : public testing::TempFolderTest {
protected:
    // An override replaces the base class's set-up, so that is called by hand, and before the path
    // is made. The home folder is only named here, not created, which lets a test see whether a
    // command created it.
    void SetUp() override {
        TempFolderTest::SetUp();
        m_platform.home = at("home");
    }
    // The context is new for each call, but the platform and the database state belong to the
    // fixture, so recorded dialogs add up over the calls of one test.
    CommandReply call(const std::string& name, Json args, bool bytes_payload = false) {
        CommandContext ctx{m_db, m_platform};
        auto reply = dispatch_command(CommandCall{name, std::move(args), bytes_payload}, ctx);
        EXPECT_TRUE(reply.has_value()) << name;
        // A name that isn't in the table yields a failed reply after the failed expectation, so
        // the test goes on without reading an empty optional.
        return reply.value_or(CommandReply::failure(OrderedJson("not dispatched")));
    }

    testing::ScriptedPlatform m_platform;
    DbState m_db{"/nonexistent/tobrisk.db"};
};

// The sentence that every rejected argument is answered with; only the reason differs by kind.
std::string invalid(const std::string& key, const std::string& command, const std::string& reason) {
    return "invalid args `" + key + "` for command `" + command + "`: " + reason;
}

TEST_F(Dispatch, RejectsArgumentsThatDoNotFitTheirKindBeforeTheBodyRuns) {
    // Lies in a folder that doesn't exist yet, so a write that got through would show by the
    // folder alone.
    const std::string file = at("out/f.bin");
    struct Case {
        const char* command;
        Json args;
        std::string key;
        std::string reason;
    };
    // Arguments that are no object at all, such as an array or a plain string, are treated like an
    // object without the key. A braced list such as {1, 256} is a JSON array: the 1 fits a byte,
    // which ends at 255, and the 256 is the element the reason names. Whole numbers out of range
    // are an invalid value, while 7.5 is an invalid type.
    const std::vector<Case> cases = {
        {"fs_read_text_file", Json::object(), "path", "command fs_read_text_file missing required key path"},
        {"fs_read_text_file", Json::array({"a"}), "path", "command fs_read_text_file missing required key path"},
        {"fs_read_text_file", "a path", "path", "command fs_read_text_file missing required key path"},
        {"fs_read_text_file", {{"path", nullptr}}, "path", "invalid type: null, expected a string"},
        {"fs_read_text_file", {{"path", 7}}, "path", "invalid type: integer `7`, expected a string"},
        {"fs_read_text_file", {{"Path", "x"}}, "path", "command fs_read_text_file missing required key path"},
        {"fs_file_size", Json::object(), "path", "command fs_file_size missing required key path"},
        {"fs_file_size", {{"path", 7}}, "path", "invalid type: integer `7`, expected a string"},
        // The first argument of the row is named, and nothing after it is looked at.
        {"fs_copy_file", Json::object(), "sourcePath", "command fs_copy_file missing required key sourcePath"},
        {"fs_copy_file", {{"sourcePath", "a"}}, "destPath", "command fs_copy_file missing required key destPath"},
        {"fs_write_binary_file", {{"path", file}, {"data", {1, 256}}}, "data", "invalid value: integer `256`, expected u8"},
        {"fs_write_binary_file", {{"path", file}, {"data", {-1}}}, "data", "invalid value: integer `-1`, expected u8"},
        {"fs_write_binary_file", {{"path", file}, {"data", {7.5}}}, "data", "invalid type: floating point `7.5`, expected u8"},
        {"fs_write_binary_file", {{"path", file}, {"data", "AAEC"}}, "data", "invalid type: string \"AAEC\", expected a sequence"},
        {"fs_write_binary_file", {{"path", file}, {"data", nullptr}}, "data", "invalid type: null, expected a sequence"},
        {"fs_write_binary_file", {{"path", file}}, "data", "command fs_write_binary_file missing required key data"},
        {"fs_save_thermal_model", {{"fileName", "m.xml"}, {"data", {0, 256}}}, "data", "invalid value: integer `256`, expected u8"},
        {"fs_save_thermal_model", {{"fileName", "m.xml"}, {"data", {-1}}}, "data", "invalid value: integer `-1`, expected u8"},
        {"fs_save_thermal_model", {{"fileName", "m.xml"}, {"data", "bytes"}}, "data", "invalid type: string \"bytes\", expected a sequence"},
        {"fs_pick_png_save_path", {{"defaultFileName", "a"}, {"initialDir", 5}}, "initialDir", "invalid type: integer `5`, expected a string"},
        {"fs_pick_png_save_path", {{"initialDir", "/"}}, "defaultFileName", "command fs_pick_png_save_path missing required key defaultFileName"},
        {"fs_append_log", {{"level", "info"}, {"message", false}}, "message", "invalid type: boolean `false`, expected a string"},
    };
    for (const Case& c : cases) {
        CommandReply reply = call(c.command, c.args);
        EXPECT_FALSE(reply.ok) << c.command << " " << c.args.dump();
        EXPECT_EQ(reply.value, OrderedJson(invalid(c.key, c.command, c.reason))) << c.args.dump();
    }
    // Nothing ran: no file, no data folder, no dialog.
    EXPECT_FALSE(std::filesystem::exists(at("out")));
    // The data folder would lie in the home folder, and the rejected log and model calls must not
    // have created it.
    EXPECT_FALSE(std::filesystem::exists(at("home")));
    EXPECT_TRUE(m_platform.dialogs.empty());
}

// A bytes payload has no named keys, so a command with arguments fails at the first one it reads,
// even though the call also carries an object here.
TEST_F(Dispatch, ARawBytesPayloadFailsAtTheFirstArgumentOfEveryKind) {
    for (const char* command : {"fs_read_text_file", "fs_delete_file"}) {
        CommandReply reply = call(command, Json::object(), /*bytes_payload=*/true);
        EXPECT_EQ(reply.value, OrderedJson(invalid("path", command, std::string("command ") + command +
                                                   " expected a value for key path but the IPC call used a bytes payload")));
    }
    CommandReply png = call("fs_pick_png_save_path", Json::object(), true);
    EXPECT_EQ(png.value, OrderedJson(invalid("defaultFileName", "fs_pick_png_save_path",
                                             "command fs_pick_png_save_path expected a value for key "
                                             "defaultFileName but the IPC call used a bytes payload")));
    // A command without arguments ignores whatever the call carries.
    CommandReply pick = call("fs_pick_emn_file", Json::object(), true);
    // No file was scripted for the dialog, and a pick without a path is a success with null, not a
    // failure.
    EXPECT_TRUE(pick.ok);
    EXPECT_EQ(pick.value, OrderedJson(nullptr));
}

TEST_F(Dispatch, AcceptsExtraKeysAbsentOptionalsAndCallsWithoutAnObject) {
    const std::string file = at("f.txt");
    ASSERT_TRUE(write_file_atomic(file, "x").ok());
    // The unknown key and the one in capitals are ignored, so only the exact key "path" decides
    // which file is deleted.
    CommandReply deleted = call("fs_delete_file", {{"path", file}, {"extra", 1}, {"PATH", 2}});
    EXPECT_TRUE(deleted.ok) << deleted.value.dump();
    EXPECT_EQ(deleted.value, OrderedJson(nullptr));
    EXPECT_FALSE(std::filesystem::exists(file));

    // Missing and null both make initialDir absent.
    for (Json args : {Json{{"defaultFileName", "a"}}, Json{{"defaultFileName", "a"}, {"initialDir", nullptr}}}) {
        EXPECT_TRUE(call("fs_pick_png_save_path", args).ok) << args.dump();
    }
    // One dialog for each of the two calls above. The second is the call with null, and its absent
    // folder reaches the platform as an empty text.
    ASSERT_EQ(m_platform.dialogs.size(), 2u);
    EXPECT_EQ(m_platform.dialogs[1].start_folder, "");

    // This command reads no argument, so the form of the arguments can't make it fail.
    for (Json args : {Json::object(), Json::array({1}), Json("text"), Json(nullptr)}) {
        CommandReply reply = call("fs_pick_brevix_file", args);
        EXPECT_TRUE(reply.ok) << args.dump();
    }
    // An empty path is an ordinary value that names nothing, so the answer is false and not a
    // rejection.
    EXPECT_EQ(call("fs_path_exists", {{"path", ""}}).value, OrderedJson(false));
}

TEST_F(Dispatch, EveryFileCommandIsInTheTable) {
    const std::vector<std::string> names = {
        "fs_read_text_file", "fs_read_binary_file", "fs_write_text_file", "fs_write_binary_file",
        "fs_copy_file", "fs_move_file", "fs_delete_file", "fs_path_exists", "fs_file_size", "fs_open_path",
        "fs_open_folder", "fs_get_downloads_dir", "fs_append_log", "fs_save_thermal_model",
        "fs_pick_emn_file", "fs_pick_emp_file", "fs_pick_odb_file", "fs_pick_brevix_file", "fs_pick_brevix_save_path",
        "fs_pick_excel_save_path", "fs_pick_png_save_path", "fs_pick_step_save_path"};
    CommandContext ctx{m_db, m_platform};
    for (const std::string& name : names) {
        // Only being found matters here. Commands that need arguments are rejected for the empty
        // object, and a rejection is a reply too.
        EXPECT_TRUE(dispatch_command(CommandCall{name, Json::object(), false}, ctx).has_value()) << name;
    }
    // A command added to the family fails this line until it is added to the list above.
    EXPECT_EQ(fs_command_rows().size(), names.size());
    // A shortened name, a lengthened one, a capital and a leading blank make sure that no prefix
    // or loose match is accepted.
    for (const char* near_miss : {"fs_read_text", "fs_read_text_file2", "Fs_read_text_file", " fs_read_text_file"}) {
        EXPECT_FALSE(dispatch_command(CommandCall{near_miss}, ctx).has_value()) << near_miss;
    }
}

// --- Argument kinds that only other families use, read directly ------------------------------

// The reason text of the rejection, or nothing when the value was accepted.
std::optional<std::string> rejection(Json args, const std::function<void(const CommandArgs&)>& read,
                                     bool bytes_payload = false) {
    // Declared before the reader that is built on it, so it outlives that reader.
    CommandCall call{"local_cmd", std::move(args), bytes_payload};
    CommandArgs reader(call);
    // Only a rejected argument is turned into text. Any other exception leaves the function and
    // fails the test.
    try {
        read(reader);
    } catch (const ArgumentRejected& r) {
        return r.message;
    }
    return std::nullopt;
}

std::string local_invalid(const std::string& key, const std::string& reason) {
    return invalid(key, "local_cmd", reason);
}

TEST(CommandArgs, ReadsIntegersWrittenWithoutFractionWithinSigned64Bits) {
    struct Case {
        Json id;
        std::optional<int64_t> accepted;
        std::string reason;
    };
    // The numbers at the limits are parsed from text because 9223372036854775808 doesn't fit a
    // signed 64-bit literal. Parsing also keeps the way a number was written: "7.0" and "1e2"
    // become floating point although their values are whole, and the second is reported as 100.0.
    const std::vector<Case> cases = {
        {7, 7, ""},
        {-7, -7, ""},
        {Json::parse("9223372036854775807"), INT64_MAX, ""},
        {Json::parse("-9223372036854775808"), INT64_MIN, ""},
        {Json::parse("9223372036854775808"), std::nullopt, "invalid value: integer `9223372036854775808`, expected i64"},
        {7.5, std::nullopt, "invalid type: floating point `7.5`, expected i64"},
        {Json::parse("7.0"), std::nullopt, "invalid type: floating point `7.0`, expected i64"},
        {Json::parse("1e2"), std::nullopt, "invalid type: floating point `100.0`, expected i64"},
        {"7", std::nullopt, "invalid type: string \"7\", expected i64"},
        {nullptr, std::nullopt, "invalid type: null, expected i64"},
    };
    for (const Case& c : cases) {
        int64_t got = 0;
        auto rejected = rejection({{"id", c.id}}, [&](const CommandArgs& a) { got = a.integer("id"); });
        if (c.accepted) {
            EXPECT_FALSE(rejected) << c.id.dump() << ": " << rejected.value_or("");
            EXPECT_EQ(got, *c.accepted);
        } else {
            // An optional without a value never equals a text, so this also fails when the bad
            // value was accepted.
            EXPECT_EQ(rejected, local_invalid("id", c.reason)) << c.id.dump();
        }
    }
    EXPECT_EQ(rejection(Json::object(), [](const CommandArgs& a) { a.integer("id"); }),
              local_invalid("id", "command local_cmd missing required key id"));
}

TEST(CommandArgs, ReadsTheTouchReasonExactlyAsWritten) {
    for (const char* ok : {"opened", "saved"}) {
        std::string got;
        EXPECT_FALSE(rejection({{"reason", ok}}, [&](const CommandArgs& a) { got = a.reason("reason"); }));
        EXPECT_EQ(got, ok);
    }
    // A text other than the two words is an unknown variant, even if only its case or a blank
    // differs. A value that is no text fails earlier, by its type.
    const std::vector<std::pair<Json, std::string>> bad = {
        {"Opened", "unknown variant `Opened`, expected `opened` or `saved`"},
        {"saved ", "unknown variant `saved `, expected `opened` or `saved`"},
        {nullptr, "invalid type: null, expected a string"},
        {1, "invalid type: integer `1`, expected a string"},
    };
    for (const auto& [value, reason] : bad) {
        EXPECT_EQ(rejection({{"reason", value}}, [](const CommandArgs& a) { a.reason("reason"); }),
                  local_invalid("reason", reason))
            << value.dump();
    }
}

TEST(CommandArgs, ReadsTextListsOptionalTextsAndAnyJson) {
    // The old content shows that an empty list really replaces what was there.
    std::vector<std::string> tags{"stale"};
    EXPECT_FALSE(rejection({{"tags", Json::array()}}, [&](const CommandArgs& a) { tags = a.text_list("tags"); }));
    EXPECT_TRUE(tags.empty());
    EXPECT_FALSE(rejection({{"tags", {"a", ""}}}, [&](const CommandArgs& a) { tags = a.text_list("tags"); }));
    EXPECT_EQ(tags, (std::vector<std::string>{"a", ""}));
    // Each entry holds the whole arguments, not just the value. In the list with "a" and 1 the
    // first element passes and the second is reported, without its position.
    const std::vector<std::pair<Json, std::string>> bad_lists = {
        {Json::object(), "command local_cmd missing required key tags"},
        {{{"tags", nullptr}}, "invalid type: null, expected a sequence"},
        {{{"tags", {"a", 1}}}, "invalid type: integer `1`, expected a string"},
        {{{"tags", "a"}}, "invalid type: string \"a\", expected a sequence"},
    };
    for (const auto& [args, reason] : bad_lists) {
        EXPECT_EQ(rejection(args, [](const CommandArgs& a) { a.text_list("tags"); }), local_invalid("tags", reason))
            << args.dump();
    }

    // A missing key and a null both give no value; the stale text proves that the result was
    // assigned.
    for (Json args : {Json::object(), Json{{"q", nullptr}}}) {
        std::optional<std::string> q = "stale";
        EXPECT_FALSE(rejection(args, [&](const CommandArgs& a) { q = a.text_or_null("q"); }));
        EXPECT_EQ(q, std::nullopt) << args.dump();
    }
    // An empty text is a value of its own and must not be taken for an absent one.
    std::optional<std::string> empty;
    EXPECT_FALSE(rejection({{"q", ""}}, [&](const CommandArgs& a) { empty = a.text_or_null("q"); }));
    EXPECT_EQ(empty, std::optional<std::string>(""));
    EXPECT_EQ(rejection({{"q", 3}}, [](const CommandArgs& a) { a.text_or_null("q"); }),
              local_invalid("q", "invalid type: integer `3`, expected a string"));
    // Being optional doesn't help here: a bytes payload is rejected and not read as a missing key.
    EXPECT_EQ(rejection({{"q", "x"}}, [](const CommandArgs& a) { a.text_or_null("q"); }, /*bytes_payload=*/true),
              local_invalid("q", "command local_cmd expected a value for key q but the IPC call used a bytes payload"));

    Json seen;
    // For this reader null is a value like any other, and only a missing key is rejected.
    EXPECT_FALSE(rejection({{"project", nullptr}}, [&](const CommandArgs& a) { seen = a.any("project"); }));
    EXPECT_TRUE(seen.is_null());
    EXPECT_EQ(rejection(Json::object(), [](const CommandArgs& a) { a.any("project"); }),
              local_invalid("project", "command local_cmd missing required key project"));
}

TEST(CommandArgs, ReadsRecordsThroughTheirReaderAndPassesItsReasonOn) {
    struct Proxy {
        std::string host;
    };
    // Gives the reason alone; the caller puts the key and the command in front. It can look up a
    // field at once because a value that is no map is rejected before it gets here, as the null
    // and sequence cases below show.
    auto read_proxy = [](const Json& v) -> Result<Proxy> {
        auto it = v.find("host");
        if (it == v.end()) return make_error("missing field `host`");
        if (!it->is_string()) return make_error(CommandArgs::type_mismatch(*it, "a string"));
        return Proxy{it->get<std::string>()};
    };
    Proxy got;
    EXPECT_FALSE(rejection({{"proxy", {{"host", "h"}, {"extra", 1}}}},
                           [&](const CommandArgs& a) { got = a.record<Proxy>("proxy", read_proxy); }));
    EXPECT_EQ(got.host, "h");
    // For a wrong field inside the record, the reason speaks of the field but the key named is
    // still "proxy", the argument as a whole.
    const std::vector<std::pair<Json, std::string>> bad = {
        {{{"proxy", nullptr}}, "invalid type: null, expected a map"},
        {{{"proxy", {1, 2}}}, "invalid type: sequence, expected a map"},
        {{{"proxy", Json::object()}}, "missing field `host`"},
        {{{"proxy", {{"host", 1}}}}, "invalid type: integer `1`, expected a string"},
        {Json::object(), "command local_cmd missing required key proxy"},
    };
    for (const auto& [args, reason] : bad) {
        EXPECT_EQ(rejection(args, [&](const CommandArgs& a) { a.record<Proxy>("proxy", read_proxy); }),
                  local_invalid("proxy", reason))
            << args.dump();
    }

    std::vector<Proxy> rows{{"stale"}};
    EXPECT_FALSE(rejection({{"rows", Json::array()}},
                           [&](const CommandArgs& a) { rows = a.record_list<Proxy>("rows", read_proxy); }));
    EXPECT_TRUE(rows.empty());
    // The first row is a good record and the second is the number 5. One bad element rejects the
    // whole list, and the key named is that of the list.
    EXPECT_EQ(rejection({{"rows", {{{"host", "a"}}, 5}}},
                        [&](const CommandArgs& a) { a.record_list<Proxy>("rows", read_proxy); }),
              local_invalid("rows", "invalid type: integer `5`, expected a map"));
    EXPECT_EQ(rejection({{"rows", nullptr}}, [&](const CommandArgs& a) { a.record_list<Proxy>("rows", read_proxy); }),
              local_invalid("rows", "invalid type: null, expected a sequence"));
}

}  // namespace
}  // namespace tobrisk

namespace tobrisk {
namespace {

// A command on the worker runs beside the main loop's window requests: only one that touches
// nothing but its arguments and its own file may be there (the STEP export, and the file writes
// an autosave or an export hands megabytes to).
TEST(CommandTable, OnlyCommandsThatTouchTheirOwnFileRunOnAWorker) {
    std::vector<std::string> on_worker;
    for (const CommandRow& row : command_table()) {
        if (row.on_worker) on_worker.emplace_back(row.name);
    }
    // Sorted here so that the comparison doesn't depend on the order of the table.
    std::sort(on_worker.begin(), on_worker.end());
    // The whole list is compared, so a further command marked for the worker fails here until it
    // is added on purpose.
    EXPECT_EQ(on_worker, (std::vector<std::string>{"export_step_solid_from_project", "fs_write_binary_file",
                                                   "fs_write_text_file"}));
    // The same flag, asked by name. An unknown name answers false, like a command that stays on
    // the main loop.
    EXPECT_TRUE(runs_on_worker("export_step_solid_from_project"));
    EXPECT_FALSE(runs_on_worker("no_such_command"));
    EXPECT_FALSE(runs_on_worker("settings_get"));
}

// A command answered ahead of a running worker command must touch nothing but what that command
// polls: only the STEP export's cancel does.
TEST(CommandTable, OnlyTheStepExportsCancelAnswersAhead) {
    std::vector<std::string> ahead;
    for (const CommandRow& row : command_table()) {
        if (row.answers_ahead) ahead.emplace_back(row.name);
    }
    // Exactly one row may carry this flag; a second one fails here even if its name is right.
    EXPECT_EQ(ahead, std::vector<std::string>{"cancel_step_export"});
    EXPECT_FALSE(answers_ahead("no_such_command"));
}

}  // namespace
}  // namespace tobrisk
