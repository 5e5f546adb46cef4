/*
 * Checks the file commands from the outside: each test puts files, folders or links in a temporary
 * folder, sends a command by name with JSON arguments through the dispatcher, and compares the
 * reply and what is then on disk. Failures are compared as exact texts, so the wording and the
 * Linux error numbers are part of what is pinned. Opening, Downloads and the data folder go
 * through a scripted platform, which records launched addresses and lets a test set the home
 * folder and provoke failures. Case tables run in order, and some rely on what earlier rows left
 * behind.
 */
#include "main/fs_commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/atomic_file.h"
#include "common/command_table.h"
#include "common/test_fixtures.h"
#include "common/test_platform.h"
#include "db/db.h"

namespace tobrisk {
namespace {

namespace fs = std::filesystem;

class FileCommands : public testing::TempFolderTest {
protected:
    // The home folder is only named here, not created, so the thermal-model tests also show that
    // the command makes the folders it needs below it.
    void SetUp() override {
        TempFolderTest::SetUp();
        m_platform.home = at("home");
    }
    // Calls a command the way a page does: JSON text in, JSON out.
    CommandReply call(const std::string& name, const std::string& args_json) {
        // The context is built anew for each call, so whatever lasts from one command to the next
        // lies in m_db, m_platform or on disk.
        CommandContext ctx{m_db, m_platform};
        auto reply = dispatch_command(CommandCall{name, Json::parse(args_json), false}, ctx);
        // An unknown command name gives an empty reply. The expectation records that and the test
        // goes on with a stand-by failure, so callers can read the reply without testing it first.
        EXPECT_TRUE(reply.has_value()) << name;
        return reply.value_or(CommandReply::failure(OrderedJson("not dispatched")));
    }
    // The arguments go out as text and are parsed again, so strings must be valid UTF-8 to get
    // through. A NUL character survives as an escape, which lets the tests below send paths
    // containing one.
    CommandReply call(const std::string& name, const Json& args) { return call(name, args.dump()); }
    void write(const std::string& relative, std::string_view bytes) {
        fs::create_directories(fs::path(at(relative)).parent_path());
        // An ASSERT inside a helper leaves only the helper: the test is marked failed but carries
        // on after the call.
        ASSERT_TRUE(write_file_atomic(at(relative), bytes).ok());
    }
    std::string content(const std::string& relative) { return read_whole_file(at(relative)).value(); }

    testing::ScriptedPlatform m_platform;
    // A CommandContext needs a database state beside the platform, though no test here stores or
    // reads a database row.
    DbState m_db{"/nonexistent/tobrisk.db"};
};

// The value of a failed reply is the bare text as a JSON string, so this one form serves both for
// building an expected reply and for comparing with a reply's value.
OrderedJson failure_text(const char* text) { return OrderedJson(text); }

TEST_F(FileCommands, ReadsWholeFilesAsTextOrBytes) {
    struct Case {
        std::string bytes;
        CommandReply text;
        OrderedJson binary;
    };
    // The explicit length 3 keeps the leading NUL byte, which would otherwise end the literal at
    // once. The empty file needs OrderedJson::array(), since empty braces would make null.
    // "caf\xC3" ends in the first byte of a two-byte sequence, and ED A0 80 would decode to
    // U+D800. Each row must still read back byte for byte as binary.
    const std::vector<Case> cases = {
        {"", CommandReply::success(""), OrderedJson::array()},
        // A byte-order mark stays as U+FEFF; line endings are not converted.
        {"\xEF\xBB\xBFhi\r\n", CommandReply::success("\xEF\xBB\xBFhi\r\n"), {0xEF, 0xBB, 0xBF, 'h', 'i', '\r', '\n'}},
        {std::string("\x00\x7F\xFF", 3), CommandReply::failure(failure_text("stream did not contain valid UTF-8")),
         {0, 127, 255}},
        {"caf\xC3", CommandReply::failure(failure_text("stream did not contain valid UTF-8")), {'c', 'a', 'f', 0xC3}},
        // An encoded surrogate is not UTF-8 either (and could not be sent as JSON text).
        {"\xED\xA0\x80", CommandReply::failure(failure_text("stream did not contain valid UTF-8")), {0xED, 0xA0, 0x80}},
    };
    for (const Case& c : cases) {
        write("f", c.bytes);
        CommandReply text = call("fs_read_text_file", Json{{"path", at("f")}});
        EXPECT_EQ(text.ok, c.text.ok);
        EXPECT_EQ(text.value, c.text.value);
        CommandReply binary = call("fs_read_binary_file", Json{{"path", at("f")}});
        EXPECT_TRUE(binary.ok);
        EXPECT_EQ(binary.value, c.binary);
        // A host that encodes bytes itself gets the same bytes as a binary value.
        CommandContext ctx{m_db, m_platform};
        // The last field set to true asks for a binary value instead of an array of numbers;
        // call() leaves it out, so it gets the array form.
        CommandCall raw{"fs_read_binary_file", Json{{"path", at("f")}}, false, true};
        std::optional<CommandReply> as_binary = dispatch_command(raw, ctx);
        // Stops the test here on a wrong kind of reply, because get_binary() throws on a value
        // that is not binary.
        ASSERT_TRUE(as_binary && as_binary->ok && as_binary->value.is_binary());
        const auto& got = as_binary->value.get_binary();
        // A JSON binary value does not compare equal to an array even when the bytes match, so it
        // is turned into an array of numbers first.
        EXPECT_EQ(OrderedJson(std::vector<uint8_t>(got.begin(), got.end())), c.binary);
    }
    fs::create_directories(at("folder"));
    for (const char* command : {"fs_read_text_file", "fs_read_binary_file"}) {
        EXPECT_EQ(call(command, Json{{"path", at("missing")}}).value,
                  failure_text("No such file or directory (os error 2)"));
        // A folder is not a regular file either, but it keeps the system's own text. The refusal
        // of FIFOs and devices must therefore let folders through to this answer.
        EXPECT_EQ(call(command, Json{{"path", at("folder")}}).value, failure_text("Is a directory (os error 21)"));
    }
}

// The files a user picks reach the page whole: the IDF pair as text, the archives as bytes,
// each equal to what an independent read of the file gives.
TEST_F(FileCommands, RealBoardFilesArriveWhole) {
    struct Case {
        const char* fixture;
        const char* command;
    } cases[] = {
        {"idf/idf3-sample.emn", "fs_read_text_file"},
        {"idf/idf3-sample.emp", "fs_read_text_file"},
        {"odb/altium-praxis.zip", "fs_read_binary_file"},
        {"odb/altium-praxis.tgz", "fs_read_binary_file"},
    };
    for (const Case& c : cases) {
        const std::string path = testing::fixture_path(c.fixture);
        std::ifstream in(path, std::ios::binary);
        // The extra parentheses round the first iterator are needed: without them the line would
        // declare a function named bytes.
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A stream on a missing file reads as empty without an error, so this names the absent
        // fixture before the command is blamed for it.
        ASSERT_FALSE(bytes.empty()) << path;
        CommandReply reply = call(c.command, Json{{"path", path}});
        ASSERT_TRUE(reply.ok) << c.fixture << ": " << reply.value.dump();
        // The kind of the reply tells which command ran: the text command answers a string, the
        // binary one an array of numbers.
        if (reply.value.is_string()) {
            EXPECT_EQ(reply.value.get<std::string>(), bytes) << c.fixture;
        } else {
            EXPECT_EQ(reply.value, OrderedJson(std::vector<uint8_t>(bytes.begin(), bytes.end()))) << c.fixture;
        }
    }
}

TEST_F(FileCommands, ReadsOfAFifoOrADeviceAreRefusedAtOnce) {
    // A project file may name any path; these would wait for a writer for ever or never end.
    ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", at("zero-link"));
    // The link shows that the check looks at what a path leads to, not at the link. /dev/null
    // would neither block nor run on; read plainly, it would pass for an empty file.
    for (const std::string& path : {at("fifo"), std::string("/dev/zero"), at("zero-link"), std::string("/dev/null")}) {
        for (const char* command : {"fs_read_text_file", "fs_read_binary_file"}) {
            EXPECT_EQ(call(command, Json{{"path", path}}).value, failure_text("Path is not a regular file")) << path;
        }
        CommandReply copy = call("fs_copy_file", Json{{"sourcePath", path}, {"destPath", at("copy")}});
        EXPECT_EQ(copy.value, failure_text("Path is not a regular file")) << path;
        // The refusal must come before the destination is created, or an empty copy would be left
        // behind.
        EXPECT_FALSE(fs::exists(at("copy")));
    }
}

TEST_F(FileCommands, WritesReplaceTheWholeFileAndCreateMissingFolders) {
    // The old text is longer on purpose: writing over it in place without cutting the file would
    // leave "newuch longer old text".
    write("a.txt", "a much longer old text");
    EXPECT_TRUE(call("fs_write_text_file", Json{{"path", at("a.txt")}, {"content", "new"}}).ok);
    EXPECT_EQ(content("a.txt"), "new");
    EXPECT_TRUE(call("fs_write_text_file", Json{{"path", at("a.txt")}, {"content", ""}}).ok);
    EXPECT_EQ(fs::file_size(at("a.txt")), 0u);
    // Text goes out as its UTF-8 bytes, nothing added.
    EXPECT_TRUE(call("fs_write_text_file", Json{{"path", at("u.txt")}, {"content", "板\r\n"}}).ok);
    EXPECT_EQ(content("u.txt"), "板\r\n");

    // The arguments are spelled out as JSON text here, with the bytes as plain numbers from 0 to
    // 255. None of the folders x, y and z exists beforehand.
    CommandReply deep = call("fs_write_binary_file", R"({"path": ")" + at("x/y/z/f.bin") + R"(", "data": [0, 1, 255]})");
    EXPECT_TRUE(deep.ok) << deep.value.dump();
    EXPECT_EQ(content("x/y/z/f.bin"), std::string("\x00\x01\xFF", 3));
    EXPECT_TRUE(call("fs_write_binary_file", Json{{"path", at("x/empty.bin")}, {"data", Json::array()}}).ok);
    EXPECT_EQ(fs::file_size(at("x/empty.bin")), 0u);
    // Nothing but the files themselves is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(at("x/y/z")), fs::directory_iterator()), 1);
}

TEST_F(FileCommands, WriteFailuresAnswerTheSystemTextAndKeepTheOldFile) {
    write("plain", "keep");
    fs::create_directories(at("dir"));
    struct Case {
        std::string path;
        const char* text;
    };
    // The first two rows differ in what has to be made: "plain/sub" cannot be created below a file
    // (20), while "plain" itself is already there as a file (17). In the last row the path holds a
    // NUL. Passed on as a C string it would end at "plain" and the write would replace that file,
    // so it has to be refused before any system call sees it.
    const std::vector<Case> cases = {
        {at("plain/sub/f.txt"), "Not a directory (os error 20)"},  // parent folder cannot be made
        {at("plain/f.txt"), "File exists (os error 17)"},  // the parent is a file
        {at("dir"), "Is a directory (os error 21)"},
        {at("plain") + std::string(1, '\0') + "x", "Invalid argument (os error 22)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(call("fs_write_text_file", Json{{"path", c.path}, {"content", "x"}}).value, failure_text(c.text));
        EXPECT_EQ(call("fs_write_binary_file", Json{{"path", c.path}, {"data", {1}}}).value, failure_text(c.text));
    }
    // Checked after all rows, so it covers every failed write above, the path cut at its NUL
    // included.
    EXPECT_EQ(content("plain"), "keep");
}

TEST_F(FileCommands, AWriteThroughASymbolicLinkChangesTheFileItPointsAt) {
    write("real.brevix", "old");
    fs::create_symlink(at("real.brevix"), at("link.brevix"));
    EXPECT_TRUE(call("fs_write_text_file", Json{{"path", at("link.brevix")}, {"content", "new"}}).ok);
    // A rename onto the link's own name would swap the link for a regular file and leave
    // "real.brevix" old. The write has to find the link's target first and replace that.
    EXPECT_TRUE(fs::is_symlink(at("link.brevix")));
    EXPECT_EQ(content("real.brevix"), "new");
}

TEST_F(FileCommands, CopyReplacesTheTargetAndKeepsModeAndTime) {
    write("src.brevix", "source");
    ::chmod(at("src.brevix").c_str(), 0640);
    // Three hours back, so the time of the copying itself cannot be mistaken for a time that was
    // carried over. The mode 0640 serves likewise: a new file under the common umask 022 would get
    // 0644.
    const auto mtime = fs::last_write_time(at("src.brevix")) - std::chrono::hours(3);
    fs::last_write_time(at("src.brevix"), mtime);
    write("dst.brevix", "old longer content");

    EXPECT_TRUE(call("fs_copy_file", Json{{"sourcePath", at("src.brevix")}, {"destPath", at("dst.brevix")}}).ok);
    EXPECT_EQ(content("dst.brevix"), "source");
    EXPECT_EQ(fs::status(at("dst.brevix")).permissions(), fs::perms(0640));
    EXPECT_EQ(fs::last_write_time(at("dst.brevix")), mtime);

    // The second copy goes to a folder that does not exist yet, so the copy has to create "new/a"
    // as the writes do.
    EXPECT_TRUE(call("fs_copy_file", Json{{"sourcePath", at("src.brevix")}, {"destPath", at("new/a/copy")}}).ok);
    EXPECT_EQ(content("new/a/copy"), "source");
    EXPECT_EQ(content("src.brevix"), "source");
}

TEST_F(FileCommands, FilesWithTheLongestNameAreWrittenAndCopied) {
    // 255 bytes is the longest file name common Linux file systems take, and 251 + 4 for ".emn"
    // reaches it too. A temporary name formed by adding a suffix to the final name would be too
    // long and fail with an error, so it must not grow with that name.
    const std::string name(255, 'x');
    const std::string copy = std::string(251, 'y') + ".emn";
    EXPECT_TRUE(call("fs_write_text_file", Json{{"path", at(name)}, {"content", "long"}}).ok);
    EXPECT_TRUE(call("fs_copy_file", Json{{"sourcePath", at(name)}, {"destPath", at(copy)}}).ok);
    EXPECT_EQ(content(copy), "long");
}

TEST_F(FileCommands, MoveRenamesOverAnExistingTarget) {
    write("a", "moved");
    write("b", "replaced");
    EXPECT_TRUE(call("fs_move_file", Json{{"sourcePath", at("a")}, {"destPath", at("b")}}).ok);
    EXPECT_FALSE(fs::exists(at("a")));
    EXPECT_EQ(content("b"), "moved");
    // A rename alone fails when the target's folder is missing, so "deep/er" has to be made before
    // it.
    EXPECT_TRUE(call("fs_move_file", Json{{"sourcePath", at("b")}, {"destPath", at("deep/er/c")}}).ok);
    EXPECT_EQ(content("deep/er/c"), "moved");
}

TEST_F(FileCommands, MoveToAnotherFileSystemFailsAndLeavesTheSource) {
    struct stat here{}, there{};
    // The test means something only if the two folders lie on different devices. It is skipped
    // when /dev/shm is absent or shares the device of the temporary folder.
    if (::stat(m_dir.c_str(), &here) != 0 || ::stat("/dev/shm", &there) != 0 || here.st_dev == there.st_dev) {
        GTEST_SKIP() << "no second file system to move to";
    }
    write("a", "stays");
    // /dev/shm is shared by the whole machine, so the process id keeps runs at the same time from
    // using one name.
    const std::string dest = "/dev/shm/tobrisk-move-" + std::to_string(::getpid());
    CommandReply r = call("fs_move_file", Json{{"sourcePath", at("a")}, {"destPath", dest}});
    EXPECT_EQ(r.value, failure_text("Invalid cross-device link (os error 18)"));
    EXPECT_EQ(content("a"), "stays");
    EXPECT_FALSE(fs::exists(dest));
}

TEST_F(FileCommands, CopyAndMoveOfAMissingSourceChangeNothing) {
    for (const char* command : {"fs_copy_file", "fs_move_file"}) {
        for (const std::string& source : {at("missing"), std::string(""), at("dangling")}) {
            // Made afresh in each pass and removed at its end, because create_symlink throws when
            // the name is taken. The link's target does not exist, so the source counts as missing
            // although the link itself is there.
            fs::create_symlink(at("gone"), at("dangling"));
            CommandReply r = call(command, Json{{"sourcePath", source}, {"destPath", at("new/dest")}});
            EXPECT_EQ(r.value, failure_text("Source file does not exist")) << command << " " << source;
            fs::remove(at("dangling"));
        }
    }
    // The source has to be tested before the destination's parent folders are created; in the
    // other order each refused call would leave "new" behind.
    EXPECT_FALSE(fs::exists(at("new")));
}

TEST_F(FileCommands, DeleteRemovesFilesOnly) {
    write("read-only", "x");
    ::chmod(at("read-only").c_str(), 0444);
    fs::create_directories(at("folder"));
    fs::create_symlink(at("gone"), at("dangling"));
    write("target", "t");
    fs::create_symlink(at("target"), at("link"));
    struct Case {
        std::string path;
        CommandReply expected;
    };
    // The order matters: the first row deletes the read-only file, so the same path is missing in
    // the second. File mode 0444 does not prevent this, since removing a name needs write
    // permission on the folder, not on the file. The dangling link is reported missing because
    // existence is judged by its target.
    const std::vector<Case> cases = {
        {at("read-only"), CommandReply::success(nullptr)},
        {at("read-only"), CommandReply::failure(failure_text("File does not exist"))},
        {at("folder"), CommandReply::failure(failure_text("Path points to a directory, expected file"))},
        {at("dangling"), CommandReply::failure(failure_text("File does not exist"))},
        {"", CommandReply::failure(failure_text("File does not exist"))},
        {at("link"), CommandReply::success(nullptr)},  // the link goes, its target stays
    };
    for (const Case& c : cases) {
        CommandReply r = call("fs_delete_file", Json{{"path", c.path}});
        EXPECT_EQ(r.ok, c.expected.ok) << c.path;
        EXPECT_EQ(r.value, c.expected.value) << c.path;
    }
    EXPECT_TRUE(fs::exists(at("folder")));
    EXPECT_EQ(content("target"), "t");
}

TEST_F(FileCommands, PathExistsFollowsLinksAndNeverFails) {
    write("file", "");
    fs::create_directories(at("folder"));
    fs::create_symlink(at("gone"), at("dangling"));
    fs::create_symlink(at("folder"), at("folder-link"));
    // The odd paths guard against quiet repairs: a trailing space is part of the name, and a NUL
    // must not cut the path back to the existing "file". "file/below" runs through a regular file,
    // which counts as absent and not as an error.
    const std::vector<std::pair<std::string, bool>> cases = {
        {at("file"), true},      {at("folder"), true},      {at("folder-link"), true},
        {at("dangling"), false}, {at("missing"), false},    {"", false},
        {at("file") + " ", false}, {at("file/below"), false}, {at("file") + std::string(1, '\0'), false},
    };
    for (const auto& [path, exists] : cases) {
        CommandReply r = call("fs_path_exists", Json{{"path", path}});
        // A missing path is a successful answer of false, so a page need not handle a failure
        // here.
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.value, OrderedJson(exists)) << path;
    }
}

TEST_F(FileCommands, FileSizeComesFromTheMetadataWithoutAReadOfTheBytes) {
    write("five", "12345");
    write("empty", "");
    fs::create_directories(at("folder"));
    fs::create_symlink(at("five"), at("link"));
    // A sparse file: its size is past what 32 bits hold, and it occupies next to no disk.
    {
        std::ofstream(at("sparse")).close();
        // 5,000,000,000 is above 4,294,967,295, the largest 32-bit value; a size cut to 32 bits
        // would come back as 705,032,704.
        fs::resize_file(at("sparse"), 5'000'000'000ULL);
    }
    struct Case {
        std::string path;
        CommandReply expected;
    };
    // Unlike fs_path_exists, this command tells the reasons apart: a missing name gives 2, a path
    // running through a file 20, and a NUL in the path 22.
    const std::vector<Case> cases = {
        {at("five"), CommandReply::success(OrderedJson(5))},
        {at("empty"), CommandReply::success(OrderedJson(0))},
        {at("link"), CommandReply::success(OrderedJson(5))},
        {at("sparse"), CommandReply::success(OrderedJson(5'000'000'000ULL))},
        {at("folder"), CommandReply::failure(failure_text("Path points to a directory, expected file"))},
        {at("missing"), CommandReply::failure(failure_text("No such file or directory (os error 2)"))},
        {at("five/below"), CommandReply::failure(failure_text("Not a directory (os error 20)"))},
        {at("five") + std::string(1, '\0'), CommandReply::failure(failure_text("Invalid argument (os error 22)"))},
        {"", CommandReply::failure(failure_text("No such file or directory (os error 2)"))},
    };
    for (const Case& c : cases) {
        CommandReply r = call("fs_file_size", Json{{"path", c.path}});
        EXPECT_EQ(r.ok, c.expected.ok) << c.path;
        EXPECT_EQ(r.value, c.expected.value) << c.path;
    }
}

TEST_F(FileCommands, OpenPathHandsOneAddressToTheLauncher) {
    write("my board.brevix", "");
    write("板.txt", "");
    // The current folder belongs to the whole process, so it is kept here and put back after the
    // table, before later tests could resolve relative paths against it.
    const fs::path previous = fs::current_path();
    fs::current_path(m_dir);
    // Expected addresses start from the folder's canonical path, with links resolved, so the
    // comparison holds even when the temporary folder is reached through a link.
    const std::string folder_uri = "file://" + fs::canonical(m_dir).string();
    struct Case {
        std::string path;
        CommandReply expected;
        std::string launched;  // empty: nothing launched
    };
    // U+3000 counts as white space, so the second row trims to nothing. A link keeps its inner
    // space as it is, whereas a file path is escaped byte by byte: a space becomes %20 and 板,
    // UTF-8 E6 9D BF, becomes %E6%9D%BF. Other schemes, and "HTTPS" in capitals, are taken as file
    // names and fail because no such file exists.
    const std::vector<Case> cases = {
        {"", CommandReply::failure(failure_text("Path is empty")), ""},
        {" \t\u3000\n", CommandReply::failure(failure_text("Path is empty")), ""},
        // Links are trimmed and not tested for existence.
        {"  https://example.com/a b?x=1  ", CommandReply::success(nullptr), "https://example.com/a b?x=1"},
        {"http://example.com", CommandReply::success(nullptr), "http://example.com"},
        {"HTTPS://example.com", CommandReply::failure(failure_text("Path does not exist")), ""},
        {"javascript:alert(1)", CommandReply::failure(failure_text("Path does not exist")), ""},
        {"file:///etc/passwd", CommandReply::failure(failure_text("Path does not exist")), ""},
        {"  " + at("my board.brevix") + " ", CommandReply::success(nullptr), folder_uri + "/my%20board.brevix"},
        {"板.txt", CommandReply::success(nullptr), folder_uri + "/%E6%9D%BF.txt"},  // relative: made absolute
        {at("missing"), CommandReply::failure(failure_text("Path does not exist")), ""},
    };
    for (const Case& c : cases) {
        // The scripted platform adds to this list with each launch, so it is emptied to compare
        // one row at a time.
        m_platform.launched.clear();
        CommandReply r = call("fs_open_path", Json{{"path", c.path}});
        EXPECT_EQ(r.ok, c.expected.ok) << c.path;
        EXPECT_EQ(r.value, c.expected.value) << c.path;
        EXPECT_EQ(m_platform.launched, c.launched.empty() ? std::vector<std::string>{}
                                                          : std::vector<std::string>{c.launched})
            << c.path;
    }
    fs::current_path(previous);
    // A failure of the launcher itself reaches the page with its text unchanged.
    m_platform.launch_failure = "Operation not supported (os error 95)";
    EXPECT_EQ(call("fs_open_path", Json{{"path", "https://example.com"}}).value,
              failure_text("Operation not supported (os error 95)"));
}

TEST_F(FileCommands, OpenFolderShowsAnExistingFolderOrFile) {
    write("f.xlsx", "");
    const std::string base = "file://" + fs::canonical(m_dir).string();
    EXPECT_TRUE(call("fs_open_folder", Json{{"path", m_dir.string()}}).ok);
    EXPECT_TRUE(call("fs_open_folder", Json{{"path", at("f.xlsx")}}).ok);
    EXPECT_EQ(m_platform.launched, (std::vector<std::string>{base, base + "/f.xlsx"}));
    // No trimming here, unlike fs_open_path: with a space in front, the absolute path turns into a
    // relative one that does not exist.
    for (const std::string& path : {at("missing"), " " + m_dir.string(), std::string("")}) {
        EXPECT_EQ(call("fs_open_folder", Json{{"path", path}}).value, failure_text("Folder does not exist")) << path;
    }
    // Still the two launches from above, so none of the refused paths got as far as the launcher.
    EXPECT_EQ(m_platform.launched.size(), 2u);
}

TEST_F(FileCommands, DownloadsFolderIsAnsweredWithoutBeingCreated) {
    m_platform.downloads = std::string(at("home/Downloads"));
    EXPECT_EQ(call("fs_get_downloads_dir", Json::object()).value, OrderedJson(at("home/Downloads")));
    EXPECT_FALSE(fs::exists(at("home/Downloads")));
    // The byte FF cannot occur in UTF-8 and a reply travels as JSON text, so it is answered as the
    // replacement character U+FFFD.
    m_platform.downloads = std::string("/tmp/Down\xFFloads");
    EXPECT_EQ(call("fs_get_downloads_dir", Json::object()).value, OrderedJson("/tmp/Down\uFFFDloads"));
    // The platform's own error text is dropped in favour of the fixed message.
    m_platform.downloads = make_error("No such file or directory (os error 2)");
    EXPECT_EQ(call("fs_get_downloads_dir", Json::object()).value, failure_text("Unable to resolve Downloads directory"));
}

TEST_F(FileCommands, ThermalModelsAreStoredUnderACleanedName) {
    const std::string folder = at("home/.tobrisk/thermal-models");
    struct Case {
        std::string file_name;
        std::string stored_as;
    };
    // Cleaning works by character, not by byte: the four bytes of the emoji become one underscore,
    // while letters such as Ü and 板 and the sign ² stay. Runs are not merged, so " (" gives two
    // underscores. Dots are kept but both kinds of slash are replaced, which turns "../../x.xml"
    // into the single name ".._.._x.xml" inside the folder.
    const std::vector<Case> cases = {
        {"my model (rev B).xml", "my_model__rev_B_.xml"},
        {"Ünïcode 板 x².step", "Ünïcode_板_x².step"},
        {"😀.xml", "_.xml"},
        {"..\\x.xml", ".._x.xml"},
        {"../../x.xml", ".._.._x.xml"},
        {"/etc/passwd", "_etc_passwd"},
        {"a:b*c?.FLO", "a_b_c_.FLO"},
    };
    for (const Case& c : cases) {
        CommandReply r = call("fs_save_thermal_model", Json{{"fileName", c.file_name}, {"data", {1, 2, 3}}});
        EXPECT_EQ(r.value, OrderedJson(folder + "/" + c.stored_as)) << c.file_name;
        EXPECT_EQ(read_whole_file(folder + "/" + c.stored_as).value(), "\x01\x02\x03") << c.file_name;
    }
    // Seven names must give seven entries: fewer would mean that two cleaned names collided, more
    // that something else was left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()),
              static_cast<long>(cases.size()));

    // A second upload of the same cleaned name replaces the first, at the same path.
    CommandReply again = call("fs_save_thermal_model", Json{{"fileName", "my model (rev B).xml"}, {"data", {9}}});
    EXPECT_EQ(again.value, OrderedJson(folder + "/my_model__rev_B_.xml"));
    EXPECT_EQ(read_whole_file(folder + "/my_model__rev_B_.xml").value(), "\x09");
}

TEST_F(FileCommands, ThermalModelNamesThatNameAFolderAreRefused) {
    // Cleaning leaves dots alone, so these names arrive unchanged. The empty name would stand for
    // the folder itself and ".." for its parent; longer runs of dots are legal file names on Linux
    // but are refused by the same rule.
    for (const char* name : {"", ".", "..", "...", "...."}) {
        CommandReply r = call("fs_save_thermal_model", Json{{"fileName", name}, {"data", {1}}});
        EXPECT_EQ(r.value, failure_text("Is a directory (os error 21)")) << name;
    }
    const std::string folder = at("home/.tobrisk/thermal-models");
    // The folder exists although every name was refused, so it is created before the name is
    // judged.
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(fs::is_empty(folder));

    // A data folder that cannot be created answers the system's text.
    write("plain", "");
    // With a regular file as the home folder, nothing can be created below it.
    m_platform.home = at("plain");
    EXPECT_EQ(call("fs_save_thermal_model", Json{{"fileName", "m.xml"}, {"data", {1}}}).value,
              failure_text("Not a directory (os error 20)"));
}

}  // namespace
}  // namespace tobrisk
