#include "main/host/host_rules.h"

#include "main/host/call_queue.h"
#include "main/host_bridge.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <jsc/jsc.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <vector>

namespace tobrisk::host {
namespace {

// Two questions are asked of each address, and the answers differ in one direction only: an
// address of the application is also navigable, while a blob of its origin, about:blank and
// about:srcdoc are navigable without being its own.
TEST(AppOrigin, OnlyTheApplicationsOwnAddressesCount) {
    struct Case { const char* uri; bool own; bool navigable; };
    const Case cases[] = {
        {"tobrisk://app/", true, true},
        {"tobrisk://app", true, true},
        {"tobrisk://app/settings?x=1#y", true, true},
        {"tobrisk://app?x", true, true},
        {"tobrisk://app.evil.example/", false, false},
        {"tobrisk://apple/", false, false},
        {"tobrisk://app@evil.example/", false, false},
        {"tobrisk://other/", false, false},
        {"https://tobrisk://app/", false, false},
        {"http://127.0.0.1:8080/", false, false},
        {"file:///etc/passwd", false, false},
        {"data:text/html,<p>x</p>", false, false},
        {"javascript:alert(1)", false, false},
        {"blob:tobrisk://app/6f0c", false, true},
        {"blob:https://example.com/6f0c", false, false},
        {"about:blank", false, true},
        {"about:srcdoc", false, true},
        {"about:config", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_app_uri(c.uri), c.own) << c.uri;
        EXPECT_EQ(is_navigation_allowed(c.uri), c.navigable) << c.uri;
    }
}

// The suggested name comes from outside, so only its last component may reach the disk and an
// existing file must not be overwritten. The number goes before the extension, or at the end when
// there is none.
TEST(Downloads, LandUnderAFreeSafeName) {
    const std::set<std::string> taken = {"/dl/a.ext", "/dl/a (1).ext", "/dl/report", "/dl/.hidden",
                                         "/dl/download"};
    // The existence check is passed in, so the taken names are just this set and no download
    // folder has to be made.
    auto exists = [&](const std::string& p) { return taken.contains(p); };
    struct Case { const char* folder; const char* suggested; const char* path; };
    // "a.ext" and "a (1).ext" are taken, so the third try, "a (2).ext", is the answer. The leading
    // dot of ".hidden" starts no extension, hence ".hidden (1)". "sub/", ".." and an empty text
    // leave no usable name and fall back to "download", which is taken here and so becomes
    // "download (1)". A backslash parts folders as a slash does, and a line break turns into "_".
    const Case cases[] = {
        {"/dl", "b.ext", "/dl/b.ext"},
        {"/dl/", "b.ext", "/dl/b.ext"},
        {"/dl", "a.ext", "/dl/a (2).ext"},
        {"/dl", "report", "/dl/report (1)"},
        {"/dl", ".hidden", "/dl/.hidden (1)"},
        {"/dl", "board.tar.gz", "/dl/board.tar.gz"},
        {"/dl", "../../etc/passwd", "/dl/passwd"},
        {"/dl", "..\\x.txt", "/dl/x.txt"},
        {"/dl", "sub/", "/dl/download (1)"},
        {"/dl", "..", "/dl/download (1)"},
        {"/dl", "", "/dl/download (1)"},
        {"/dl", "line\nbreak.txt", "/dl/line_break.txt"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(free_download_path(c.folder, c.suggested, exists), c.path) << c.suggested;
    }
}

TEST(WebProcessEnd, TheStartPageAndTheLogSayWhy) {
    struct Case { WebProcessEnd end; const char* address; const char* line; };
    const Case cases[] = {
        {WebProcessEnd::Crashed, "tobrisk://app/?webProcessEnded=crashed",
         "The web process ended (crashed): loading the start page again"},
        {WebProcessEnd::ExceededMemoryLimit, "tobrisk://app/?webProcessEnded=memory",
         "The web process ended (exceeded the memory limit): loading the start page again"},
        {WebProcessEnd::TerminatedByApi, "tobrisk://app/?webProcessEnded=terminated",
         "The web process ended (terminated by API): loading the start page again"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(start_page_with_notice(web_process_end_word(c.end)), c.address);
        // The notice must leave the address within the application's origin, or the navigation
        // rule would refuse the very page that reports the ending.
        EXPECT_TRUE(is_app_uri(start_page_with_notice(web_process_end_word(c.end))));
        EXPECT_EQ(web_process_end_log_line(c.end), c.line);
    }
}

// An answer given ahead of a running command must not depend on that command's work, so the test
// is on the whole prefix up to the bar: "plugin:windows|x" is refused although it begins with
// "plugin:window".
TEST(WindowRequests, OnlyTheWindowsOwnMayAnswerAheadOfALongCommand) {
    for (const char* ahead : {"plugin:window|start_dragging", "plugin:window|is_maximized", "plugin:event|listen"}) {
        EXPECT_TRUE(is_window_request(ahead)) << ahead;
    }
    for (const char* in_order : {"fs_write_text_file", "settings_get", "plugin:fs|read", "export_step_solid_from_project",
                                 "plugin:windows|x", ""}) {
        EXPECT_FALSE(is_window_request(in_order)) << in_order;
    }
}

// The pattern is checked twice: once as text, and then by what it matches, since a bracket pair
// per letter is only useful if GTK reads it as a choice of either case.
TEST(FileDialogFilter, MatchesTheExtensionInAnyLetterCase) {
    EXPECT_EQ(any_case_pattern("emn"), "*.[eE][mM][nN]");
    struct Case { const char* ext; const char* name; bool match; };
    // The pattern has to cover the end of the name: "board.emn.bak" holds ".emn" but does not end
    // in it. A dot inside an extension stays a plain character, so "tar.gz" matches "x.TAR.GZ" and
    // not "x.tgz". The digit in "7z" has no other case.
    const Case cases[] = {
        {"emn", "board.emn", true},  {"emn", "BOARD.EMN", true},    {"emn", "b.eMn", true},
        {"emn", "board.emp", false}, {"emn", "board.emn.bak", false}, {"tar.gz", "x.TAR.GZ", true},
        {"tar.gz", "x.tgz", false},  {"7z", "a.7Z", true},          {"xlsx", "book.Xlsx", true},
    };
    for (const Case& c : cases) {
        // GTK's own matcher, as the file dialog applies it.
        GtkFileFilter* filter = GTK_FILE_FILTER(g_object_ref_sink(gtk_file_filter_new()));
        gtk_file_filter_add_pattern(filter, any_case_pattern(c.ext).c_str());
        GtkFileFilterInfo info{};
        // GTK skips a rule whose needed field is not announced here, so without this flag the
        // pattern would match no name at all.
        info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
        info.display_name = c.name;
        EXPECT_EQ(gtk_file_filter_filter(filter, &info) != FALSE, c.match) << c.ext << " " << c.name;
        // A new filter starts with a floating reference; g_object_ref_sink above made it the
        // test's own, and this gives it back.
        g_object_unref(filter);
    }
}

TEST(FramelessResize, EdgesAndCornersOfTheBand) {
    struct Case { double x, y; Edge edge; };
    // The window is 1000 by 600 and the band is the default 6. West holds for x below 6, so 5.9 is
    // in and 6 is out; East starts at 1000 - 6 = 994. A corner needs one coordinate in the band
    // and the other within 12: (11, 2) is NorthWest, (12, 2) only North. At (990, 597), 597 is
    // past 594 and 990 is past 988, so it is SouthEast.
    const Case cases[] = {
        {500, 300, Edge::None},     {0, 300, Edge::West},        {5.9, 300, Edge::West},
        {6, 300, Edge::None},       {999, 300, Edge::East},      {994, 300, Edge::East},
        {993, 300, Edge::None},     {500, 0, Edge::North},       {500, 599, Edge::South},
        {0, 0, Edge::NorthWest},    {11, 2, Edge::NorthWest},    {2, 11, Edge::NorthWest},
        {12, 2, Edge::North},       {999, 0, Edge::NorthEast},   {0, 599, Edge::SouthWest},
        {999, 599, Edge::SouthEast}, {990, 597, Edge::SouthEast},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(edge_at(c.x, c.y, 1000, 600), c.edge) << c.x << "," << c.y;
    }
}

TEST(BridgeMessage, ReadsCommandAndArguments) {
    auto call = parse_bridge_message(R"({"cmd":"fs_path_exists","args":{"path":"/tmp","data":[0,255]}})");
    ASSERT_TRUE(call);
    EXPECT_EQ(call->cmd, "fs_path_exists");
    // The inner {0, 255} stays an array because its first element is no text; a list made only of
    // pairs that start with a text becomes an object. The extra parentheses keep the commas in the
    // braces from splitting the macro's arguments.
    EXPECT_EQ(call->args, (Json{{"path", "/tmp"}, {"data", {0, 255}}}));
    auto bare = parse_bridge_message(R"({"cmd":"plugin:window|minimize"})");
    ASSERT_TRUE(bare);
    // A message without "args" reads as an empty object, so a command body can look up its
    // arguments without first asking whether there are any.
    EXPECT_EQ(bare->args, Json::object());
    // "null" and "[]" are valid JSON but no objects, the next two lack a "cmd" that is text, and
    // the last is cut off before its closing brace.
    for (const char* bad : {"", "null", "[]", "{\"args\":{}}", "{\"cmd\":7}", "{\"cmd\":\"x\""}) {
        EXPECT_FALSE(parse_bridge_message(bad)) << bad;
    }
}

// The command is read ahead of the parse only from the shim's own shape; anything else is left to
// the whole parse, and a message that names a second command is refused rather than run as the first.
TEST(BridgeMessage, PeeksTheCommandOnlyFromTheShimsShape) {
    struct Case {
        const char* text;
        const char* peeked;
    };
    const Case cases[] = {
        {R"({"cmd":"fs_write_text_file","args":{"path":"/tmp/p","content":"{}"}})", "fs_write_text_file"},
        {R"({"cmd":"plugin:window|minimize"})", "plugin:window|minimize"},
        {R"({ "cmd":"fs_write_text_file","args":{}})", ""},
        {R"({"args":{},"cmd":"fs_write_text_file"})", ""},
        {"{\"cmd\":\"fs_write\\u005ftext_file\",\"args\":{}}", ""},
        {R"({"cmd":"","args":{}})", ""},
        {R"({"cmd":"fs_write_text_file)", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(peek_bridge_command(c.text), c.peeked) << c.text;

    auto call = parse_peeked_bridge_message(R"({"cmd":"fs_write_text_file","args":{"path":"/tmp/p"}})",
                                            "fs_write_text_file");
    ASSERT_TRUE(call);
    EXPECT_EQ(call->args, (Json{{"path", "/tmp/p"}}));
    // The peek sees the first "cmd", while a parsed object has room for only one of the two.
    // Comparing the parsed name with the peeked one catches the case where they differ.
    EXPECT_FALSE(parse_peeked_bridge_message(R"({"cmd":"fs_write_text_file","cmd":"fs_delete_file","args":{}})",
                                             "fs_write_text_file"));
    // A peeked name does not excuse the rest of the message: arguments that break off still fail
    // the parse.
    EXPECT_FALSE(parse_peeked_bridge_message(R"({"cmd":"fs_write_text_file","args":)", "fs_write_text_file"));
}

TEST(BridgeMessage, PartsComeTogetherIntoTheWholeMessage) {
    // The limit of 11 is exactly the length of {"cmd":"b"}, so the joined messages below sit right
    // on it and one more character would be too many.
    MessageParts parts(11);
    struct Step {
        std::string text;
        uint64_t document;
        MessageParts::Outcome outcome;
        std::string after;  // the text as add leaves it
    };
    using O = MessageParts::Outcome;
    // One-character strings, because adding a char constant to a literal would move the pointer
    // instead of joining text.
    const std::string p = std::string(1, kMessagePart), last = std::string(1, kMessageLastPart);
    // One MessageParts goes through all rows, so each depends on those before. The marker byte
    // does not count towards the limit: 6 + 3 + 2 = 11 characters make {"cmd":"b"} and pass, while
    // 7 + 5 = 12 go over. From then on nothing is kept until the last part has been refused, and
    // the rows after it show that the refusal does not carry over to the next message.
    const Step steps[] = {
        {R"({"cmd":"a"})", 1, O::Whole, R"({"cmd":"a"})"},
        {p + "{\"cmd\"", 1, O::Held, p + "{\"cmd\""},
        {p + ":\"b", 1, O::Held, p + ":\"b"},
        {last + "\"}", 1, O::Whole, R"({"cmd":"b"})"},
        // The page went between two parts: what it had sent is dropped (the rest is refused by the parse).
        {p + "{\"cmd\":", 1, O::Held, p + "{\"cmd\":"},
        {last + "\"c\"}", 2, O::Whole, "\"c\"}"},
        // Longer than the host takes: every part is dropped, the last is refused, the next is whole.
        {p + "0123456", 2, O::Held, p + "0123456"},
        {p + "789ab", 2, O::Held, ""},
        {p + "cd", 2, O::Held, ""},
        {last + "e", 2, O::TooLong, ""},
        {p + "{\"cmd\"", 2, O::Held, p + "{\"cmd\""},
        {last + ":\"d\"}", 2, O::Whole, R"({"cmd":"d"})"},
        {"", 2, O::Whole, ""},
    };
    for (const Step& step : steps) {
        // `add` rewrites the text it is given, so each step works on a copy and the original
        // remains for the failure message.
        std::string text = step.text;
        EXPECT_EQ(parts.add(text, step.document), step.outcome) << step.text;
        // The text is compared only when a message is complete or refused; after Held the host has
        // nothing to read from it.
        if (step.outcome != O::Held) EXPECT_EQ(text, step.after) << step.text;
    }
}

TEST(ByteReply, OnlyASuccessHoldingALongByteArrayGoesAsBytes) {
    // Builds the two shapes a command's answer can have: "ok" true with "value", or "ok" false
    // with "error".
    auto envelope = [](OrderedJson value, bool ok = true) {
        OrderedJson env = OrderedJson::object();
        env["ok"] = ok;
        env[ok ? "value" : "error"] = std::move(value);
        return env;
    };
    OrderedJson bytes = OrderedJson::array();
    // 300 elements pass the minimum of 256, and i % 256 makes each byte value from 0 to 255 occur
    // at least once.
    for (int i = 0; i < 300; ++i) bytes.push_back(static_cast<uint8_t>(i % 256));
    const OrderedJson ok = envelope(bytes);
    ASSERT_NE(byte_array_value(ok), nullptr);
    EXPECT_EQ(*byte_array_value(ok), bytes);

    struct Case { const char* name; OrderedJson envelope; };
    // Each copy gets a single wrong element, at the first, an early or the last position (index
    // 299), so a look at only part of the array would not be enough to pass.
    OrderedJson with_256 = bytes, with_minus = bytes, with_text = bytes, with_fraction = bytes;
    with_256[10] = 256;
    with_minus[299] = -1;
    with_text[0] = "7";
    with_fraction[5] = 7.5;
    // Each row breaks one condition: the success flag, the length (255, one short), the range, the
    // element type, or the envelope itself, since the last row is the bare array.
    const Case not_bytes[] = {
        {"a failure", envelope(bytes, false)},
        {"a short array", envelope(OrderedJson(std::vector<int>(kMinByteReply - 1, 7)))},
        {"a value above 255", envelope(with_256)},
        {"a negative value", envelope(with_minus)},
        {"a text element", envelope(with_text)},
        {"a fraction", envelope(with_fraction)},
        {"a list of records", envelope(OrderedJson(std::vector<OrderedJson>(300, OrderedJson::object())))},
        {"a text", envelope("bytes")},
        {"no envelope", bytes},
    };
    for (const Case& c : not_bytes) EXPECT_EQ(byte_array_value(c.envelope), nullptr) << c.name;
    // Exactly 256 elements is long enough: the minimum is inclusive.
    EXPECT_NE(byte_array_value(envelope(OrderedJson(std::vector<int>(kMinByteReply, 0)))), nullptr);

    // The bytes wait to be fetched in place of the numbers; every other envelope is its JSON.
    ReplyBytes held;
    // bridge_reply_text may move the bytes out of the envelope it is given, so it gets a copy and
    // `ok` keeps its value.
    OrderedJson sent = ok;
    const Json reply = Json::parse(bridge_reply_text(sent, held));
    ASSERT_EQ(reply.size(), 2u);
    EXPECT_EQ(reply["ok"], true);
    const std::string at = reply["bytesAt"];
    EXPECT_TRUE(at.starts_with(std::string(kAppOrigin) + kReplyBytesPath)) << at;
    auto fetched = held.take(at);
    ASSERT_TRUE(fetched);
    EXPECT_EQ(OrderedJson(*fetched), bytes);
    EXPECT_FALSE(held.take(at)) << "a reply is fetched once";
    // One element of 256 is enough to send the whole array as JSON, since a byte could not carry
    // it.
    OrderedJson faulty = envelope(with_256);
    EXPECT_EQ(bridge_reply_text(faulty, held), envelope(with_256).dump());
    // Nothing is left over: the first reply was taken, and the faulty one was never held.
    EXPECT_EQ(held.size(), 0u);
    // A byte result answered as a binary value reads exactly as its array of numbers would.
    auto read_back = [&held](OrderedJson env) {
        Json r = Json::parse(bridge_reply_text(env, held));
        // Puts the fetched bytes in place of their address, as the page does, so that two replies
        // can be compared whichever way each was sent. The same address on both sides would never
        // be equal, as its token is random.
        if (r.contains("bytesAt")) r["bytesAt"] = *held.take(r["bytesAt"].get<std::string>());
        return r;
    };
    // The sizes lie on both sides of the limit: 0 and 255 go as numbers in the JSON, 256 and 300
    // by address.
    for (size_t size : {size_t{0}, kMinByteReply - 1, kMinByteReply, size_t{300}}) {
        std::vector<uint8_t> raw(size);
        for (size_t i = 0; i < size; ++i) raw[i] = static_cast<uint8_t>((i * 7) % 256);
        EXPECT_EQ(read_back(envelope(OrderedJson::binary(raw))), read_back(envelope(OrderedJson(raw)))) << size;
        // envelope_text has no place to hold bytes, so it writes a binary value as its numbers at
        // any length, 300 included.
        EXPECT_EQ(envelope_text(envelope(OrderedJson::binary(raw))), envelope(OrderedJson(raw)).dump()) << size;
    }
    // A stray byte in a text becomes U+FFFD, as before.
    OrderedJson stray = envelope("caf\xc3");
    // The byte c3 opens a two-byte UTF-8 sequence that never ends, and a strict JSON dump throws
    // on that. The reply has to replace it so the page still gets an answer; ef bf bd is U+FFFD in
    // UTF-8.
    EXPECT_EQ(bridge_reply_text(stray, held), "{\"ok\":true,\"value\":\"caf\xEF\xBF\xBD\"}");
}

TEST(ByteReply, EachWaitsAtItsOwnAddressAndOnlyTheNewestAreKept) {
    ReplyBytes held;
    std::vector<std::string> at;
    // Ten replies go in and eight may stay, so 0 and 1 are pushed out and 2 is the oldest left.
    // Each reply's bytes repeat its index, which shows whose bytes come back.
    for (uint8_t i = 0; i < kMaxHeldReplies + 2; ++i) at.push_back(held.hold({i, i, i}));
    EXPECT_EQ(std::set<std::string>(at.begin(), at.end()).size(), at.size());
    // The token is 32 characters long at each address.
    for (const std::string& a : at) EXPECT_EQ(a.size(), std::string(kAppOrigin).size() + std::string(kReplyBytesPath).size() + 32) << a;
    EXPECT_EQ(held.size(), kMaxHeldReplies);
    EXPECT_FALSE(held.take(at[0]));  // the oldest went first
    EXPECT_FALSE(held.take(at[1]));
    ASSERT_NE(held.find(at[2]), nullptr);  // looked at, still held
    EXPECT_EQ(*held.find(at[2]), (std::vector<uint8_t>{2, 2, 2}));
    EXPECT_EQ(held.take(at[2]), (std::vector<uint8_t>{2, 2, 2}));
    EXPECT_EQ(held.find(at[2]), nullptr);
    for (const char* other : {"", "tobrisk://app/_bridge/bytes/", "tobrisk://app/index.html"}) EXPECT_FALSE(held.take(other)) << other;
    // The whole address must match; one that merely begins with a held address finds nothing.
    EXPECT_FALSE(held.take(at[3] + "x"));
    // Reply 3 was still held up to here, so the miss that follows is the work of `clear`.
    held.clear();
    EXPECT_FALSE(held.take(at[3]));
}

TEST(ByteReply, AMemoryFileHoldsExactlyTheBytes) {
    // One byte and one mebibyte. An empty file could not be checked this way, as mmap refuses a
    // length of 0.
    for (size_t size : {size_t{1}, size_t{1} << 20}) {
        std::vector<uint8_t> bytes(size);
        // The pattern repeats every 251 bytes, which does not divide a page or a power of two, so
        // a block that was shifted, repeated or left out would not compare equal.
        for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>((i * 31) % 251);
        const int fd = memory_file_of(bytes);
        ASSERT_GE(fd, 0);
        struct stat st;
        ASSERT_EQ(::fstat(fd, &st), 0);
        EXPECT_EQ(static_cast<size_t>(st.st_size), size);
        // A mapping starts at offset 0 wherever the descriptor's position stands, so this reads
        // the file from its beginning even after writing has moved that position.
        void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        // mmap reports failure with MAP_FAILED, not with null.
        ASSERT_NE(mapped, MAP_FAILED);
        EXPECT_EQ(std::memcmp(mapped, bytes.data(), size), 0) << size;
        ::munmap(mapped, size);
        EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << "no child process inherits it";
        ::close(fd);
    }
}

TEST(ReadAhead, AnImportsChosenFileAndItsUsualLibraryFileAreReadAhead) {
    const OrderedJson chosen_emn = OrderedJson::parse(R"({"ok":true,"value":"/boards/Main Board.EMN"})");
    const OrderedJson chosen_tgz = OrderedJson::parse(R"({"ok":true,"value":"/jobs/board.tgz"})");
    // The order counts: the chosen file first, spelled as the dialog gave it, then its library
    // file. Only the extension is replaced, so "Main Board" keeps its space and capitals while
    // ".EMN" gives a lowercase ".emp".
    EXPECT_EQ(read_ahead_paths("fs_pick_emn_file", chosen_emn),
              (std::vector<std::string>{"/boards/Main Board.EMN", "/boards/Main Board.emp"}));
    EXPECT_EQ(read_ahead_paths("fs_pick_odb_file", chosen_tgz), (std::vector<std::string>{"/jobs/board.tgz"}));
    // Cancelled, failed, or a command whose file the page does not read next: nothing.
    const char* nothing[] = {R"({"ok":true,"value":null})", R"({"ok":true,"value":""})",
                             R"({"ok":false,"error":"/jobs/board.tgz"})", R"({"ok":true,"value":["/a.emn"]})"};
    // The last two rows do hold a path, but one is the text of an error and the other sits inside
    // an array: only a success whose value is itself a text counts.
    for (const char* envelope : nothing) {
        EXPECT_TRUE(read_ahead_paths("fs_pick_emn_file", OrderedJson::parse(envelope)).empty()) << envelope;
    }
    EXPECT_TRUE(read_ahead_paths("fs_pick_save_path", chosen_tgz).empty());
    EXPECT_TRUE(read_ahead_paths("fs_read_binary_file", chosen_tgz).empty());

    // The name the import looks for first: the stem of a board file in any letter case, with ".emp".
    const std::pair<const char*, const char*> names[] = {
        {"/b/board.emn", "/b/board.emp"}, {"/b/board.EmN", "/b/board.emp"}, {"/b/.emn", "/b/.emp"},
        {"/b/board", "/b/board.emp"},     {"/b.emn/x", "/b.emn/x.emp"},     {"board.emn.emn", "board.emn.emp"},
        {"/b/mn", "/b/mn.emp"},
    };
    // Only one ".emn" at the very end is replaced: "board.emn.emn" gives "board.emn.emp", and the
    // folder in "/b.emn/x" is left alone. Where there is none, as in "/b/mn", ".emp" is added to
    // the full name.
    for (const auto& [board, library] : names) EXPECT_EQ(usual_library_file(board), library) << board;
}

TEST(ReadAhead, OnlyARegularFileIsOpenedAndNeverInherited) {
    const std::string dir = ::testing::TempDir() + "/read-ahead";
    ::mkdir(dir.c_str(), 0755);
    const std::string file = dir + "/board.tgz", fifo = dir + "/pipe";
    {
        // The block ends the stream's life before the file is opened below; otherwise the 1000
        // bytes could still be in its buffer and the size would read too small.
        std::ofstream out(file, std::ios::binary);
        out << std::string(1000, 'x');
    }
    ::mkfifo(fifo.c_str(), 0600);
    const ReadAheadFile opened = open_read_ahead(file);
    ASSERT_GE(opened.fd, 0);
    EXPECT_EQ(opened.size, 1000u);
    EXPECT_NE(::fcntl(opened.fd, F_GETFD) & FD_CLOEXEC, 0) << "no child process inherits it";
    // The access mode is a field, not a flag: O_RDONLY is 0 on Linux, so it can only be compared
    // after masking, never tested with "&" alone.
    EXPECT_EQ(::fcntl(opened.fd, F_GETFL) & O_ACCMODE, O_RDONLY);
    ::close(opened.fd);
    // A plain read-only open of the pipe would wait for a writer that never comes, so this row
    // also shows that the call does not block. The last row holds a NUL in the middle: passed on
    // as a C string it would end there and open the real board.tgz.
    for (const std::string& refused : {dir, fifo, dir + "/missing", std::string(), file + std::string(1, '\0') + "x"}) {
        EXPECT_EQ(open_read_ahead(refused).fd, -1) << refused;
    }
}

// `push` answers true when the queue is idle, which tells the caller to start the drain, and false
// while a call runs, because the drain already under way will reach the new one.
TEST(CallQueue, RunsCallsOneAtATimeInArrivalOrderAcrossANestedLoop) {
    CallQueue<int> queue;
    std::vector<int> ran;
    // `depth` counts the calls that are running now and `deepest` the highest it got; a call
    // started inside another would make it 2.
    int depth = 0, deepest = 0;
    // A named std::function, since the body hands itself to the nested `drain` and a lambda has no
    // name for itself.
    std::function<void(int&)> run = [&](int& call) {
        deepest = std::max(deepest, ++depth);
        ran.push_back(call);
        if (call == 1) {
            // A dialog's nested loop: new calls arrive and a drain is attempted; both only queue.
            EXPECT_FALSE(queue.push(2));
            EXPECT_FALSE(queue.push(3));
            queue.drain(run);
            // The nested drain came back without running anything: 2 and 3 still wait for call 1
            // to return.
            EXPECT_EQ(ran, (std::vector<int>{1}));
        }
        --depth;
    };
    EXPECT_TRUE(queue.push(1));
    queue.drain(run);
    // One outer drain ran all three, including the two that arrived while it was busy.
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(deepest, 1);
    EXPECT_FALSE(queue.running());
    // Once drained, the queue is idle again, so the next caller is told to drain. A queue left
    // marked as running would hold this call for ever.
    EXPECT_TRUE(queue.push(4));
}

// The shim runs in a bare JavaScript context whose message channel answers from a table, so
// the page-side contract is checked without a display.
class BridgeShim : public ::testing::Test {
protected:
    void SetUp() override {
        m_context = jsc_context_new();
        // A bare context has no window, so the global object plays it. `served` gives up each body
        // once, as the host does, and `answers` maps a command's name to the reply text. `posted`
        // keeps the requests as the channel got them, `fetched` the fetch calls, and `results` how
        // each recorded promise settled.
        eval(R"JS(
            var window = globalThis, posted = [], results = [];
            // The host's byte replies wait at these addresses.
            var served = { "tobrisk://app/_bridge/bytes/a": new Uint8Array([0, 127, 255]).buffer };
            window.fetch = function (at, init) {
                fetched.push([at, init]);
                var body = served[at];
                delete served[at];
                return Promise.resolve(body ? { ok: true, status: 200, arrayBuffer: function () { return Promise.resolve(body); } }
                                            : { ok: false, status: 404 });
            };
            var fetched = [];
            window.webkit = { messageHandlers: { tobrisk: { postMessage: function (text) {
                posted.push(JSON.parse(text));
                var msg = JSON.parse(text);
                return Promise.resolve(answers[msg.cmd]);
            } } } };
            var answers = {
                ok: '{"ok":true,"value":{"a":[1,2]}}',
                bytes: '{"ok":true,"bytesAt":"tobrisk://app/_bridge/bytes/a"}',
                nul: '{"ok":true,"value":null}',
                text: '{"ok":false,"error":"Command plugin:window|maximize not allowed by ACL"}',
                object: '{"ok":false,"error":{"code":"NETWORK","message":"down"}}',
                "plugin:event|listen": '{"ok":true,"value":7}',
                "plugin:event|unlisten": '{"ok":true,"value":null}'
            };
            function record(p) { p.then(function (v) { results.push(["resolved", v]); },
                                        function (e) { results.push(["rejected", e]); }); }
        )JS");
        // The shim sets its global on window, so it can only run once the lines above have made
        // one.
        eval(bridge_shim_script());
    }
    void TearDown() override { g_object_unref(m_context); }

    // Runs code and gives its value as JSON text, so a string comes back with its quotes. Promise
    // reactions left by one call have run by the next, so tests start work in one eval and read
    // the outcome in a later one.
    std::string eval(const std::string& code) {
        JSCValue* v = jsc_context_evaluate(m_context, code.c_str(), static_cast<gssize>(code.size()));
        if (JSCException* e = jsc_context_get_exception(m_context)) {
            ADD_FAILURE() << jsc_exception_get_message(e);
            // The exception stays on the context until cleared and would be reported again by each
            // later eval.
            jsc_context_clear_exception(m_context);
        }
        // There is no JSON for undefined, for which this gives null; the word "undefined" takes
        // its place and would not parse as JSON.
        char* json = jsc_value_to_json(v, 0);
        std::string out = json ? json : "undefined";
        g_free(json);
        g_object_unref(v);
        return out;
    }
    Json results() { return Json::parse(eval("results")); }

    JSCContext* m_context = nullptr;
};

// An error reaches the page as it was sent, a text as a text and an object as an object, not
// wrapped in an Error, because callers read fields such as "code" from it.
TEST_F(BridgeShim, SettlesWithTheEnvelopesValueOrErrorUnchanged) {
    eval(R"JS(record(window.__TOBRISK_IPC__.invoke("ok", {x: 1}));
              record(window.__TOBRISK_IPC__.invoke("nul"));
              record(window.__TOBRISK_IPC__.invoke("text", {}));
              record(window.__TOBRISK_IPC__.invoke("object", {}));)JS");
    EXPECT_EQ(results(), Json::parse(R"([["resolved",{"a":[1,2]}],["resolved",null],
        ["rejected","Command plugin:window|maximize not allowed by ACL"],
        ["rejected",{"code":"NETWORK","message":"down"}]])"));
    // A call without arguments is posted with an empty object, the same as one that passes {}.
    EXPECT_EQ(Json::parse(eval("posted")), Json::parse(R"([{"cmd":"ok","args":{"x":1}},{"cmd":"nul","args":{}},
        {"cmd":"text","args":{}},{"cmd":"object","args":{}}])"));
}

TEST_F(BridgeShim, BytesAnswerAsThePlainArrayOrAsBytesWhenAskedFor) {
    // invokeBytes gives a Uint8Array only when the reply came by address; a command that answered
    // plain JSON gives its value unchanged.
    eval(R"JS(var got = {};
              window.__TOBRISK_IPC__.invokeBytes("bytes", {}).then(function (v) {
                got.bytes = [v instanceof Uint8Array, Array.from(v)]; });
              window.__TOBRISK_IPC__.invokeBytes("ok", {}).then(function (v) { got.json = v; });)JS");
    // The first fetch used up the body, so it is put back before the same address is asked for
    // again.
    eval(R"JS(served["tobrisk://app/_bridge/bytes/a"] = new Uint8Array([0, 127, 255]).buffer;
              window.__TOBRISK_IPC__.invoke("bytes", {}).then(function (v) { got.plain = [Array.isArray(v), v]; });)JS");
    // Fetched a second time, the bytes are gone: the call fails instead of waiting for ever.
    eval(R"JS(window.__TOBRISK_IPC__.invokeBytes("bytes", {}).then(function () { got.again = "resolved"; },
                                                                 function (e) { got.again = e.message; });)JS");
    EXPECT_EQ(Json::parse(eval("got")), Json::parse(R"J({"plain":[true,[0,127,255]],"bytes":[true,[0,127,255]],
        "json":{"a":[1,2]},"again":"The host's answer could not be read (404)"})J"));
    // Three replies came by address, so there are three fetches, the failed one included.
    // "no-store" keeps a cached body from answering for an address whose bytes have been taken.
    EXPECT_EQ(Json::parse(eval("fetched.map(function (f) { return [f[0], f[1].cache]; })")),
              Json::parse(R"([["tobrisk://app/_bridge/bytes/a","no-store"],["tobrisk://app/_bridge/bytes/a","no-store"],
                              ["tobrisk://app/_bridge/bytes/a","no-store"]])"));
}

TEST_F(BridgeShim, TakesBytesFromTheWebProcessModuleAndFetchesWhenItCannot) {
    // The module's function: hands over what the host holds, refuses what it does not.
    eval(R"JS(var handed = [];
              window.__TOBRISK_BYTES__ = function (at, resolve, reject) {
                handed.push(at);
                var body = served[at];
                delete served[at];
                if (body && at.indexOf("/a") > 0) resolve(body); else reject("the host did not hand the reply over");
              };
              var got = {};
              window.__TOBRISK_IPC__.invokeBytes("bytes", {}).then(function (v) {
                got.bytes = [v instanceof Uint8Array, Array.from(v)]; });)JS");
    // Refused (here: already taken), the page fetches the address and gets the fetch's answer.
    eval(R"JS(window.__TOBRISK_IPC__.invoke("bytes", {}).then(function () { got.again = "resolved"; },
                                                           function (e) { got.again = e.message; });)JS");
    EXPECT_EQ(Json::parse(eval("got")), Json::parse(R"J({"bytes":[true,[0,127,255]],
        "again":"The host's answer could not be read (404)"})J"));
    // The module was asked both times and only its refusal led to a fetch: the first reply never
    // touched the address.
    EXPECT_EQ(Json::parse(eval("[handed.length, fetched.length]")), Json::parse("[2, 1]"));
}

TEST_F(BridgeShim, AFileReadAheadIsAnsweredWithoutAskingTheHost) {
    // The module's function: the one file the host sent ahead, taken once.
    eval(R"JS(var ahead = { "/b/board.emn": new Uint8Array([9, 8, 7]).buffer };
              window.__TOBRISK_READ_AHEAD__ = function (path, peek) {
                if (peek) return path in ahead;
                var body = ahead[path] || null;
                delete ahead[path];
                return body;
              };
              answers.fs_path_exists = '{"ok":true,"value":false}';
              answers.fs_read_binary_file = '{"ok":false,"error":"No such file or directory (os error 2)"}';
              var got = {};
              window.__TOBRISK_IPC__.invoke("fs_path_exists", { path: "/b/board.emn" }).then(function (v) { got.exists = v; });
              window.__TOBRISK_IPC__.invokeBytes("fs_read_binary_file", { path: "/b/board.emn" }).then(function (v) {
                got.bytes = [v instanceof Uint8Array, Array.from(v)]; });)JS");
    // The table says the file is missing and cannot be read, so "true" and the bytes can only come
    // from the copy read ahead, and no request was posted. Asking whether it exists only peeks,
    // which leaves the copy for the read that follows.
    EXPECT_EQ(Json::parse(eval("[got, posted.length]")), Json::parse(R"([{"exists":true,"bytes":[true,[9,8,7]]},0])"));
    // Taken, or never sent ahead: the host answers, as it would have.
    eval(R"JS(window.__TOBRISK_IPC__.invoke("fs_read_binary_file", { path: "/b/board.emn" }).then(null, function (e) { got.again = e; });
              window.__TOBRISK_IPC__.invoke("fs_path_exists", { path: "/b/other.emp" }).then(function (v) { got.other = v; });
              window.__TOBRISK_IPC__.invoke("fs_read_text_file", { path: "/b/board.emn" });)JS");
    // All three requests now reach the host in the order of the calls. For the text read only its
    // request is looked at, as the table holds no answer for it.
    EXPECT_EQ(Json::parse(eval("[got.again, got.other, posted.map(function (p) { return p.cmd; })]")),
              Json::parse(R"J(["No such file or directory (os error 2)",false,["fs_read_binary_file","fs_path_exists","fs_read_text_file"]])J"));
}

// A long request goes in parts, each posted once the last is taken; posts made meanwhile follow it
// in the order they were made, and the parts join into the request's own text.
TEST_F(BridgeShim, ALongRequestGoesInPartsAndKeepsTheOrder) {
    // The new channel joins parts by their marker as the host does, answers a part with an empty
    // text, and echoes the arguments of a whole request. It takes effect after the shim was
    // injected because the shim looks the function up when it posts.
    eval(R"JS(var raw = [], held = "";
              window.webkit.messageHandlers.tobrisk.postMessage = function (text) {
                  var mark = text.charCodeAt(0);
                  if (mark === 1) { held += text.slice(1); raw.push("part " + (text.length - 1)); return Promise.resolve(""); }
                  var whole = mark === 2 ? held + text.slice(1) : text;
                  held = "";
                  var msg = JSON.parse(whole);
                  raw.push(msg.cmd + (mark === 2 ? " last" : ""));
                  return Promise.resolve(JSON.stringify({ ok: true, value: msg.args }));
              };
              // A surrogate pair astride the first part's end of "long" (its text starts with the 27
              // characters of {"cmd":"long","args":{"s":"), one character further in "long2".
              var big = "x".repeat(262143 - 27) + "\uD83D\uDE00" + "y".repeat(300000);
              var got = [];
              window.__TOBRISK_IPC__.invoke("long", { s: big }).then(function (a) { got.push(["long", a.s === big]); });
              window.__TOBRISK_IPC__.invoke("short1", { n: 1 }).then(function (a) { got.push(["short1", a.n]); });
              window.__TOBRISK_IPC__.invoke("long2", { s: big }).then(function (a) { got.push(["long2", a.s === big]); });
              window.__TOBRISK_IPC__.invoke("short2", { n: 2 }).then(function (a) { got.push(["short2", a.n]); });)JS");
    // A part holds up to 262144 UTF-16 units. In "long" the pair's first half is unit 262144, so
    // the part stops one short at 262143; half a pair has no UTF-8 form and would not survive the
    // trip. The text of 562148 units then goes as 262143 + 262144 + 37861. In "long2" the pair
    // starts just after the limit and the first part is full.
    EXPECT_EQ(Json::parse(eval("raw")), Json::parse(R"(["part 262143","part 262144","long last",
        "short1","part 262144","part 262144","long2 last","short2"])"));
    // Each settles with its own answer (in what order is the host's matter).
    EXPECT_EQ(Json::parse(eval("got.sort()")), Json::parse(R"([["long",true],["long2",true],["short1",1],["short2",2]])"));
}

TEST_F(BridgeShim, CannotBeReplacedByThePage) {
    // Whether such an assignment throws or is ignored depends on strict mode, so both are
    // accepted; what counts is that the functions are still there afterwards.
    eval(R"JS(try { window.__TOBRISK_IPC__ = null; } catch (e) {}
              try { window.__TOBRISK_IPC__.invoke = null; } catch (e) {})JS");
    EXPECT_EQ(eval("typeof window.__TOBRISK_IPC__.invoke"), "\"function\"");
    // A throw here would be reported by eval, so the second run must also end quietly.
    eval(bridge_shim_script());  // a second injection keeps the first
    EXPECT_EQ(eval("typeof window.__TOBRISK_IPC__.listen"), "\"function\"");
}

TEST_F(BridgeShim, ListenersHearTheirEventsUntilUnlistened) {
    // `listen` settles with the function that ends the listening; the 7 used below is the
    // listener's number from the table's answer.
    eval(R"JS(var heard = [], stop;
              window.__TOBRISK_IPC__.listen("window-resized", function (e) { heard.push(e); })
                .then(function (unlisten) { stop = unlisten; });)JS");
    EXPECT_EQ(Json::parse(eval("posted[0]")),
              Json::parse(R"({"cmd":"plugin:event|listen","args":{"event":"window-resized","target":{"kind":"Window","label":"main"}}})"));
    // Runs the host's script for listener 7 directly. The next one names listener 8, which the
    // page does not have: it must do nothing, not even throw.
    eval(listener_event_script(7, kWindowResizedEvent, Json{{"width", 1366}, {"height", 768}}));
    eval(listener_event_script(8, kWindowResizedEvent, Json{{"width", 1}, {"height", 1}}));  // not ours
    EXPECT_EQ(Json::parse(eval("heard")),
              Json::parse(R"([{"event":"window-resized","id":7,"payload":{"width":1366,"height":768}}])"));
    eval("stop(); stop();");
    EXPECT_EQ(eval("posted.length"), "2");  // one unlisten request, however often it is called
    EXPECT_EQ(Json::parse(eval("posted[1]")),
              Json::parse(R"({"cmd":"plugin:event|unlisten","args":{"event":"window-resized","eventId":7}})"));
    // An event may already be on its way when the page stops listening, so a script for a listener
    // that has gone must pass without an error and without calling it.
    eval(listener_event_script(7, kWindowResizedEvent, Json::object()));
    EXPECT_EQ(eval("heard.length"), "1");
}

}  // namespace
}  // namespace tobrisk::host
