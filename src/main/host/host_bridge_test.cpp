// The permission check in front of every host operation, as a page sees it through the bridge.
#include "main/host_bridge.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace tobrisk {
namespace {

// A platform that touches nothing outside the test: its home is a path named after the process id,
// which is not created here, the file dialog answers as if nothing was picked, and launching an
// address reports success without doing it.
struct TempHome : Platform {
    TempHome() : home(std::filesystem::temp_directory_path() / ("host-bridge-" + std::to_string(::getpid()))) {}
    std::optional<std::string> profile_dir() const override { return home.string(); }
    std::optional<std::string> pick_file(const FileDialogRequest&) override { return std::nullopt; }
    Status launch_uri(const std::string&) override { return ok_status(); }
    std::filesystem::path home;
};

// Provides two operations and records what ran.
struct RecordingWindow : WindowOperations {
    std::optional<Result<Json>> run(const std::string& request, const Json& args) override {
        // Recorded before the answer is chosen, so `ran` shows that a request got past the
        // permission check even when the window then fails it or returns nullopt.
        ran.push_back(request);
        if (request == "plugin:window|is_maximized") return Result<Json>(Json(false));
        if (request == "plugin:window|minimize") return Result<Json>(make_error("no window"));
        return std::nullopt;
    }
    std::vector<std::string> ran;
};

// The window's record separates the two kinds of refusal. plugin:window|title is permitted,
// reaches the window and comes back as nullopt, hence "not found"; plugin:window|maximize is
// stopped earlier, hence "not allowed by ACL" and an empty record.
TEST(HostBridge, ChecksPermissionsBeforeAnyHandlerRuns) {
    TempHome platform;
    RecordingWindow window;
    HostBridge bridge(platform, &window);
    // `runs` tells whether the window was called, not whether the request succeeded: minimize
    // answers an error and still has true.
    struct Case { const char* request; bool own_page; const char* label; const char* envelope; bool runs; };
    const Case cases[] = {
        {"plugin:window|is_maximized", true, "main", R"({"ok":true,"value":false})", true},
        {"plugin:window|minimize", true, "main", R"({"ok":false,"error":"no window"})", true},
        // Allowed, but this host does not provide it.
        {"plugin:window|title", true, "main", R"({"ok":false,"error":"Command plugin:window|title not found"})", true},
        {"plugin:window|maximize", true, "main",
         R"({"ok":false,"error":"Command plugin:window|maximize not allowed by ACL"})", false},
        {"plugin:window|start_resize_dragging", true, "main",
         R"({"ok":false,"error":"Command plugin:window|start_resize_dragging not allowed by ACL"})", false},
        {"plugin:shell|open", true, "main", R"({"ok":false,"error":"Command plugin:shell|open not allowed by ACL"})", false},
        {"plugin:window|is_maximized", false, "main",
         R"({"ok":false,"error":"Command plugin:window|is_maximized not allowed by ACL"})", false},
        {"plugin:window|is_maximized", true, "other",
         R"({"ok":false,"error":"Command plugin:window|is_maximized not allowed by ACL"})", false},
        {"settings_get", false, "main", R"({"ok":false,"error":"Command settings_get not allowed by ACL"})", false},
        // An own page's command goes to the dispatcher whatever the window.
        {"no_such_command", true, "other", R"({"ok":false,"error":"Command no_such_command not found"})", false},
    };
    for (const Case& c : cases) {
        // The window is shared by all rows, so the previous row's record has to go first.
        window.ran.clear();
        // The envelopes are compared as text, so the order of the keys, with "ok" first, is part
        // of what is checked.
        EXPECT_EQ(bridge.handle(c.request, Json::object(), c.own_page, c.label).dump(), c.envelope) << c.request;
        EXPECT_EQ(!window.ran.empty(), c.runs) << c.request;
    }
}

TEST(HostBridge, RefusesArgumentsNestedTooDeepBeforeAnyHandlerRuns) {
    TempHome platform;
    RecordingWindow window;
    HostBridge bridge(platform, &window);
    // Parsed from text, so the test itself never builds a deep value by copying.
    auto nested = [](int levels) {
        // The outer object is a level of its own: 255 arrays make 256 levels, the deepest still
        // accepted, and 256 arrays make 257.
        return Json::parse(R"({"path":"/","extra":)" + std::string(levels, '[') + std::string(levels, ']') + "}");
    };
    struct Case { const char* request; int levels; const char* envelope; };
    const Case cases[] = {
        {"fs_path_exists", 255, R"({"ok":true,"value":true})"},
        {"fs_path_exists", 256,
         R"({"ok":false,"error":"invalid args for command `fs_path_exists`: nested deeper than 256 levels"})"},
        {"fs_path_exists", 100000,
         R"({"ok":false,"error":"invalid args for command `fs_path_exists`: nested deeper than 256 levels"})"},
        {"plugin:window|is_maximized", 100000,
         R"({"ok":false,"error":"invalid args for command `plugin:window|is_maximized`: nested deeper than 256 levels"})"},
    };
    for (const Case& c : cases) {
        window.ran.clear();
        EXPECT_EQ(bridge.handle(c.request, nested(c.levels), true).dump(), c.envelope) << c.levels;
        EXPECT_TRUE(window.ran.empty());
    }
    // A plain value has depth 0, while a container counts as one level even when it is empty.
    EXPECT_FALSE(nested_deeper_than(Json(1), 0));
    EXPECT_TRUE(nested_deeper_than(Json::array(), 0));
    // Object, array and inner object make three levels, and the number 2 adds none. In the next
    // check an empty array takes its place and makes a fourth.
    EXPECT_FALSE(nested_deeper_than(Json::parse(R"({"a":[1,{"b":2}],"c":{}})"), 3));
    EXPECT_TRUE(nested_deeper_than(Json::parse(R"({"a":[1,{"b":[]}],"c":{}})"), 3));
}

TEST(HostBridge, RepliesReplaceBytesThatAreNotUtf8) {
    // The text is written as two literals because B is a hex digit: "\xFFB" would be read as one
    // escape.
    OrderedJson envelope = {{"ok", true}, {"value", "A\xFF" "B"}};
    // The byte FF occurs nowhere in UTF-8. It becomes the replacement character, EF BF BD, and its
    // neighbours A and B are kept.
    EXPECT_EQ(envelope_text(envelope), "{\"ok\":true,\"value\":\"A\xEF\xBF\xBD" "B\"}");
}

// A bridge built without a window still checks permissions first; a permitted request then gets
// the same "not found" as one the window does not provide.
TEST(HostBridge, WithoutWindowOperationsAllowedOnesAreNotFound) {
    TempHome platform;
    HostBridge bridge(platform);
    EXPECT_EQ(bridge.handle("plugin:window|close", Json::object(), true).dump(),
              R"({"ok":false,"error":"Command plugin:window|close not found"})");
}

}  // namespace
}  // namespace tobrisk
