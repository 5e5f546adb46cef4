/*
 * Runs the file-dialog commands by name and checks both ends of them: the request that reaches the
 * platform and the reply that comes back. A scripted platform takes the place of real dialogs: a
 * test puts the user's choice in `answers`, goes through call(), and reads the recorded request
 * from `dialogs`. The platform lasts for a whole test, so a loop that reads the request at index 0
 * clears `dialogs` before its next call.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "common/command_table.h"
#include "common/test_platform.h"
#include "db/db.h"

namespace tobrisk {
namespace {

using Kind = FileDialogRequest::Kind;

// GoogleTest builds a new fixture for each test, so neither scripted answers nor recorded dialogs
// carry over from one test to the next.
class FileDialogs : public testing::TempFolderTest {
protected:
    // The context is rebuilt around the fixture's own members, so what a call records in
    // m_platform can be read after it. `name` must be a command the dispatcher answers, since its
    // result is dereferenced at once.
    CommandReply call(const std::string& name, const Json& args) {
        CommandContext ctx{m_db, m_platform};
        return *dispatch_command(CommandCall{name, args, false}, ctx);
    }
    testing::ScriptedPlatform m_platform;
    DbState m_db{"/nonexistent/tobrisk.db"};
};

TEST_F(FileDialogs, EachDialogHasItsTitleFilterAndProposedName) {
    struct Case {
        const char* command;
        Json args;
        Kind kind;
        const char* title;
        const char* filter;
        std::vector<std::string> extensions;
        // Empty for the open dialogs, which propose no name.
        const char* proposed;
    };
    const FileFilter brevix{"Tobrisk Project", {"brevix"}};
    // The save rows pin down how the proposed name is made. A name that is empty or only white
    // space, the ideographic space U+3000 included, gives the command's default. A name that
    // already ends in one of the filter's extensions, in whatever letter case, stays as it is:
    // "m.STP" is kept. Otherwise the filter's first extension is added, so "parts.xls" becomes
    // "parts.xls.xlsx" and "m.stp.x" becomes "m.stp.x.step". Blanks are not trimmed from a name
    // that has other characters: "parts " becomes "parts .xlsx".
    const std::vector<Case> cases = {
        {"fs_pick_emn_file", Json::object(), Kind::Open, "Select Board File (EMN)", "EMN Board File", {"emn"}, ""},
        {"fs_pick_emp_file", Json::object(), Kind::Open, "Select Library File (EMP)", "EMP Library File", {"emp"}, ""},
        {"fs_pick_odb_file", Json::object(), Kind::Open, "Select ODB++ Archive", "ODB++ Archive", {"zip", "tgz", "tar.gz"}, ""},
        {"fs_pick_brevix_file", Json::object(), Kind::Open, "打开 Tobrisk 工程", "Tobrisk Project", {"brevix"}, ""},

        {"fs_pick_brevix_save_path", {{"defaultFileName", ""}}, Kind::Save, "保存 Tobrisk 工程", "Tobrisk Project", {"brevix"}, "project.brevix"},
        {"fs_pick_brevix_save_path", {{"defaultFileName", " \t"}}, Kind::Save, "保存 Tobrisk 工程", "Tobrisk Project", {"brevix"}, "project.brevix"},
        {"fs_pick_brevix_save_path", {{"defaultFileName", "board"}}, Kind::Save, "保存 Tobrisk 工程", "Tobrisk Project", {"brevix"}, "board.brevix"},
        {"fs_pick_brevix_save_path", {{"defaultFileName", "Board.BREVIX"}}, Kind::Save, "保存 Tobrisk 工程", "Tobrisk Project", {"brevix"}, "Board.BREVIX"},

        {"fs_pick_excel_save_path", {{"defaultFileName", "\u3000 "}}, Kind::Save, "Save Excel Template", "Excel Workbook", {"xlsx"}, "Library Template.xlsx"},
        {"fs_pick_excel_save_path", {{"defaultFileName", "parts.XLSX"}}, Kind::Save, "Save Excel Template", "Excel Workbook", {"xlsx"}, "parts.XLSX"},
        {"fs_pick_excel_save_path", {{"defaultFileName", "parts.xls"}}, Kind::Save, "Save Excel Template", "Excel Workbook", {"xlsx"}, "parts.xls.xlsx"},
        {"fs_pick_excel_save_path", {{"defaultFileName", "parts "}}, Kind::Save, "Save Excel Template", "Excel Workbook", {"xlsx"}, "parts .xlsx"},

        {"fs_pick_png_save_path", {{"defaultFileName", "board"}, {"initialDir", nullptr}}, Kind::Save, "Save Preview Image", "PNG Image", {"png"}, "board.png"},
        {"fs_pick_png_save_path", {{"defaultFileName", "Board.PNG"}, {"initialDir", nullptr}}, Kind::Save, "Save Preview Image", "PNG Image", {"png"}, "Board.PNG"},
        {"fs_pick_png_save_path", {{"defaultFileName", "   "}, {"initialDir", nullptr}}, Kind::Save, "Save Preview Image", "PNG Image", {"png"}, "pcb-preview.png"},
        {"fs_pick_png_save_path", {{"defaultFileName", ".png"}, {"initialDir", nullptr}}, Kind::Save, "Save Preview Image", "PNG Image", {"png"}, ".png"},

        {"fs_pick_step_save_path", {{"defaultFileName", ""}}, Kind::Save, "Save STEP Solid", "STEP Model", {"step", "stp"}, "pcb-model.step"},
        {"fs_pick_step_save_path", {{"defaultFileName", "m"}}, Kind::Save, "Save STEP Solid", "STEP Model", {"step", "stp"}, "m.step"},
        {"fs_pick_step_save_path", {{"defaultFileName", "m.STP"}}, Kind::Save, "Save STEP Solid", "STEP Model", {"step", "stp"}, "m.STP"},
        {"fs_pick_step_save_path", {{"defaultFileName", "m.Step"}}, Kind::Save, "Save STEP Solid", "STEP Model", {"step", "stp"}, "m.Step"},
        {"fs_pick_step_save_path", {{"defaultFileName", "m.stp.x"}}, Kind::Save, "Save STEP Solid", "STEP Model", {"step", "stp"}, "m.stp.x.step"},
    };
    for (const Case& c : cases) {
        m_platform.dialogs.clear();
        m_platform.answers = {std::string("/chosen/path")};
        CommandReply r = call(c.command, c.args);
        // The chosen path comes back as it is: the save commands add no extension to it, though
        // this one has none.
        EXPECT_EQ(r.value, OrderedJson("/chosen/path")) << c.command;
        // Fatal, because the next line takes the first element.
        ASSERT_EQ(m_platform.dialogs.size(), 1u) << c.command;
        const FileDialogRequest& d = m_platform.dialogs[0];
        EXPECT_EQ(d.kind, c.kind) << c.command;
        EXPECT_EQ(d.title, c.title) << c.command;
        EXPECT_EQ(d.filter.name, c.filter) << c.command;
        EXPECT_EQ(d.filter.extensions, c.extensions) << c.command;
        // The arguments are printed too, since several rows share one command and differ only in
        // the name they pass.
        EXPECT_EQ(d.default_file_name, c.proposed) << c.command << " " << c.args.dump();
        // Holds for the PNG rows as well, whose initialDir is null.
        EXPECT_EQ(d.start_folder, "") << c.command;
    }
}

TEST_F(FileDialogs, ACancelledDialogAnswersNullAndAPathThatIsNotUtf8IsRefusedByName) {
    // An empty optional is how the script says that the user closed the dialog without a choice.
    m_platform.answers = {std::nullopt};
    CommandReply cancelled = call("fs_pick_emn_file", Json::object());
    // Cancelling is a success with a null value, so the caller can tell it from a refusal, which
    // has ok false and a text.
    EXPECT_TRUE(cancelled.ok);
    EXPECT_EQ(cancelled.value, OrderedJson(nullptr));

    // Such a path, turned into the page's text, names another file: every read of it failed
    // with "No such file or directory". The dialog refuses it instead, naming it.
    struct Case { const char* command; Json args; const char* chosen; const char* answer; };
    // Each path holds one byte that does not decode: 0xE9 and 0xC3 open a longer sequence that the
    // next character breaks off, and 0xFF occurs nowhere in UTF-8. The message shows U+FFFD in its
    // place. A bad folder name is refused like a bad file name, and the ending differs between
    // opening and saving.
    const Case cases[] = {
        {"fs_pick_odb_file", Json::object(), "/home/u/caf\xE9.zip",
         "The name of \"/home/u/caf\uFFFD.zip\" is not valid UTF-8, so the file cannot be opened. Rename it and choose it again."},
        {"fs_pick_emn_file", Json::object(), "/home/\xFF/b.emn",
         "The name of \"/home/\uFFFD/b.emn\" is not valid UTF-8, so the file cannot be opened. Rename it and choose it again."},
        {"fs_pick_step_save_path", {{"defaultFileName", "m"}}, "/tmp/d\xC3/m.step",
         "The name of \"/tmp/d\uFFFD/m.step\" is not valid UTF-8, so the file cannot be saved there. Rename it and choose it again."},
    };
    for (const Case& c : cases) {
        m_platform.answers = {std::string(c.chosen)};
        CommandReply r = call(c.command, c.args);
        EXPECT_FALSE(r.ok) << c.command;
        EXPECT_EQ(r.value, OrderedJson(c.answer)) << c.command;
    }
    // The same name in proper UTF-8 passes unchanged, so the refusal depends on the encoding and
    // not on characters outside ASCII.
    m_platform.answers = {std::string("/home/u/café.zip")};
    EXPECT_EQ(call("fs_pick_odb_file", Json::object()).value, OrderedJson("/home/u/café.zip"));
}

TEST_F(FileDialogs, ThePreviewDialogStartsInAnExistingTrimmedFolder) {
    // Only "shots" is created; "missing" has to stay absent for its row to mean anything.
    std::filesystem::create_directories(at("shots"));
    // Pairs of the initialDir sent and the start folder expected. The blanks around an existing
    // folder are dropped; a missing folder, a blank text and null each give an empty start folder,
    // and the dialog is still shown.
    const std::vector<std::pair<Json, std::string>> cases = {
        {"  " + at("shots") + " ", at("shots")},
        {at("missing"), ""},
        {"   ", ""},
        {nullptr, ""},
    };
    for (const auto& [initial_dir, start] : cases) {
        m_platform.dialogs.clear();
        // No answer is scripted here, as only the request is of interest; the reply just has to be
        // no error.
        EXPECT_TRUE(call("fs_pick_png_save_path", {{"defaultFileName", "a"}, {"initialDir", initial_dir}}).ok);
        ASSERT_EQ(m_platform.dialogs.size(), 1u);
        EXPECT_EQ(m_platform.dialogs[0].start_folder, start) << initial_dir.dump();
    }
}

}  // namespace
}  // namespace tobrisk
