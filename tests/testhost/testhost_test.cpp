// The test host as the end-to-end tests meet it: a real process on a port of 127.0.0.1.
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

// Each test runs against a freshly spawned host process with its own port and home folder, and
// speaks to it over HTTP as a client would. The fixture picks the port, starts the process and
// polls until it answers; afterwards it ends and reaps the process before deleting the folder.
// Tests check replies mostly byte for byte, and some also look at the disk or edit the host's
// database behind its back. State shared between the helpers is the port, the pid and the home
// path.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Binding with `sin_port` still zero makes the kernel choose an unused port, which `getsockname`
// then reads back. The socket is closed before returning, since the host has to bind the same
// number itself.
int free_port() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// The `argv` entries point into `port_text` and `home`, so both must outlive the spawn call. The
// caller owns the child and has to reap it with `waitpid`.
pid_t start_host(int port, const std::string& home) {
    const std::string port_text = std::to_string(port);
    const char* argv[] = {TOBRISK_TESTHOST, "--port", port_text.c_str(), "--home", home.c_str(), nullptr};
    pid_t pid = -1;
    posix_spawn(&pid, TOBRISK_TESTHOST, nullptr, nullptr, const_cast<char**>(argv), environ);
    return pid;
}

// The exit status once the process ends within `wait`, else nothing (it is still running).
std::optional<int> exit_status_within(pid_t pid, std::chrono::milliseconds wait) {
    const auto until = std::chrono::steady_clock::now() + wait;
    // Polls every 20 ms and checks at least once, even with a zero wait. A returned value means
    // the child is already reaped, so its pid must not be signalled or waited for again; on
    // nullopt that duty stays with the caller. Death by a signal gives -1, which no real exit
    // status can equal.
    do {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < until);
    return std::nullopt;
}

class TestHost : public ::testing::Test {
protected:
    void SetUp() override {
        // The pid and test name keep parallel runs and neighbouring tests out of each other's
        // folders; leftovers under the same name are cleared first.
        m_home = fs::temp_directory_path() / ("tobrisk-testhost-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_home);
        fs::create_directories(m_home);
        m_port = free_port();
        m_pid = start_host(m_port, m_home.string());
        ASSERT_GT(m_pid, 0);
        // Any HTTP response ends the wait, whatever its status, because the result is false only
        // when no response came. The limit is 250 rounds of 20 ms, about 5 seconds plus the time
        // of the requests.
        for (int i = 0; i < 250 && !client().Get("/__launched"); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    void TearDown() override {
        // TearDown also runs when the assertion in SetUp failed. The guard matters because `kill`
        // with pid -1 would signal every process the user may signal.
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
        // Comes after `waitpid`, so the host can no longer write into the folder while it is being
        // deleted.
        fs::remove_all(m_home);
    }
    httplib::Client client() const { return httplib::Client("127.0.0.1", m_port); }
    httplib::Result invoke(const std::string& body) {
        return client().Post("/__invoke", {{"Accept-Encoding", "br, gzip, deflate"}}, body, "application/json");
    }

    fs::path m_home;
    int m_port = 0;
    pid_t m_pid = -1;
};

TEST_F(TestHost, ServesRepliesAndPagesWithoutCompressingThem) {
    httplib::Client c = client();
    // Without this the client would unpack a compressed body itself, and the comparisons below
    // would not see the bytes as sent.
    c.set_decompress(false);
    auto reply = c.Post("/__invoke", {{"Accept-Encoding", "br, gzip, deflate"}},
                        R"({"cmd":"fs_path_exists","args":{"path":"/"}})", "application/json");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_FALSE(reply->has_header("Content-Encoding"));
    EXPECT_EQ(reply->body, R"({"ok":true,"value":true})");

    auto page = c.Get("/", {{"Accept-Encoding", "br, gzip, deflate"}});
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_FALSE(page->has_header("Content-Encoding"));
    EXPECT_NE(page->body.find("__TOBRISK_IPC__"), std::string::npos);
    EXPECT_EQ(page->get_header_value("Content-Length"), std::to_string(page->body.size()));
}

TEST_F(TestHost, RefusesPostsOfAnotherOriginOrNotJson) {
    // A page of another origin may post text/plain without a preflight; only the host's own
    // pages (or a client without an Origin) with JSON may run anything.
    const fs::path target = m_home / "written.txt";
    const std::string own = "http://127.0.0.1:" + std::to_string(m_port);
    const std::string body = R"({"cmd":"fs_write_text_file","args":{"path":")" + target.string() + R"(","content":"x"}})";
    // An empty `origin` means that no Origin header is sent. The second row is wrong in both
    // respects and expects 403, so the origin decides before the content type. "null" is the
    // literal text browsers send for opaque origins, and port 1 shows that the same address with a
    // different port counts as foreign.
    struct Case { const char* content_type; std::string origin; int status; };
    const Case cases[] = {
        {"text/plain", "", 415},
        {"text/plain;charset=UTF-8", "http://evil.example", 403},
        {"application/json", "http://evil.example", 403},
        {"application/json", "null", 403},
        {"application/json", "http://127.0.0.1:1", 403},
        {"application/x-www-form-urlencoded", own, 415},
        {"multipart/form-data; boundary=x", "", 415},
        {"application/json", own, 200},
        {"application/json; charset=utf-8", "", 200},
    };
    for (const Case& c : cases) {
        // Removes what an earlier accepted row wrote, so the existence check below speaks for this
        // row alone.
        fs::remove(target);
        httplib::Headers headers;
        if (!c.origin.empty()) headers.emplace("Origin", c.origin);
        for (const char* path : {"/__invoke", "/__dialog"}) {
            auto reply = client().Post(path, headers, std::string(path) == "/__invoke" ? body : R"({"answer":null})",
                                       c.content_type);
            ASSERT_TRUE(reply) << c.content_type;
            EXPECT_EQ(reply->status, c.status) << path << " " << c.content_type << " from " << c.origin;
        }
        // A refusal status is not enough: the missing file proves that the command did not run
        // either.
        EXPECT_EQ(fs::exists(target), c.status == 200) << c.content_type << " from " << c.origin;
    }
}

TEST_F(TestHost, StoresDownloadsAsTheDesktopHostDoesAndReportsWhyOneFailed) {
    std::string long_stem;
    // The character takes 3 bytes in UTF-8. With the 16 bytes of "_cleaned_idf.zip", 79 of them
    // give 237 + 16 = 253 bytes, while 80 would give 256 and pass the 255-byte limit for a file
    // name. The stem is shortened by whole characters and the ending survives.
    for (int i = 0; i < 85; ++i) long_stem += "\u677F";  // 255 bytes
    std::string kept_stem;
    for (int i = 0; i < 79; ++i) kept_stem += "\u677F";
    const fs::path downloads = m_home / "Downloads";
    // No reply yields a null value and unparsable text a discarded one; neither equals an expected
    // object, so both fail the comparison.
    const auto store = [&](const std::string& name, const std::string& data) {
        auto reply = client().Post("/__download", json{{"name", name}, {"data", data}}.dump(), "application/json");
        return reply ? json::parse(reply->body, nullptr, false) : json();
    };
    // "aGVsbG8=" is "hello".
    EXPECT_EQ(store(long_stem + "_cleaned_idf.zip", "aGVsbG8="),
              (json{{"ok", true}, {"path", (downloads / (kept_stem + "_cleaned_idf.zip")).string()}}));
    // The name is taken now, and " (1)" adds 4 bytes: 237 + 20 = 257 is too long, so one more
    // character goes (`substr(3)`), leaving 254. The data differs from the first call, so the read
    // below also proves that the first file was not overwritten.
    EXPECT_EQ(store(long_stem + "_cleaned_idf.zip", "aGk="),
              (json{{"ok", true}, {"path", (downloads / (kept_stem.substr(3) + "_cleaned_idf (1).zip")).string()}}));
    std::ifstream first(downloads / (kept_stem + "_cleaned_idf.zip"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(first), {}), "hello");
    EXPECT_EQ(store("bad.txt", "not base64!"), (json{{"ok", false}, {"error", "a download is {\"name\": text, \"data\": base64}"}}));

    fs::remove_all(downloads);
    std::ofstream(downloads) << "a file where the folder should be";
    EXPECT_EQ(store("a.zip", "aGVsbG8="), (json{{"ok", false}, {"error", downloads.string() + " is not a folder"}}));
}

TEST_F(TestHost, RefusesDeeplyNestedArgumentsAndKeepsRunning) {
    struct Case { int depth; bool refused; };
    // The arguments object counts as a level: 255 brackets make exactly 256 and pass, 256 make 257
    // and are refused.
    for (const Case c : {Case{255, false}, Case{256, true}, Case{100000, true}}) {
        // An ignored extra key is enough: the arguments object itself is one level more.
        const std::string body = R"({"cmd":"fs_path_exists","args":{"path":"/","extra":)" +
                                 std::string(c.depth, '[') + std::string(c.depth, ']') + "}}";
        auto reply = invoke(body);
        ASSERT_TRUE(reply) << c.depth;
        EXPECT_EQ(reply->body, c.refused ? R"({"ok":false,"error":"invalid args for command `fs_path_exists`: nested deeper than 256 levels"})"
                                         : R"({"ok":true,"value":true})") << c.depth;
    }
}

TEST_F(TestHost, ReplacesBytesThatAreNotUtf8AsTheDesktopHostDoes) {
    // A library database written by another program may hold any bytes in a text column.
    auto first = invoke(R"({"cmd":"db_get_materials","args":{}})");
    ASSERT_TRUE(first);
    ASSERT_EQ(first->status, 200);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((m_home / ".tobrisk" / "tobrisk.db").c_str(), &db), SQLITE_OK);
    // The cast keeps the bytes 41 FF 42 unchecked, and FF never occurs in valid UTF-8. An UPDATE
    // that matches no row also returns SQLITE_OK, so only the search in the reply below shows that
    // a row was changed.
    ASSERT_EQ(sqlite3_exec(db, "UPDATE materials SET name = CAST(X'41FF42' AS TEXT) "
                               "WHERE id = (SELECT min(id) FROM materials)", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    auto reply = invoke(R"({"cmd":"db_get_materials","args":{}})");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    // The stray byte comes back as U+FFFD (EF BF BD) between A and B. The literal is split because
    // `\xBD` followed directly by B would be read as one longer hex escape.
    EXPECT_NE(reply->body.find("\"A\xEF\xBF\xBD" "B\""), std::string::npos) << reply->body.substr(0, 200);
    EXPECT_TRUE(json::parse(reply->body, nullptr, false).value("ok", false));
}

TEST_F(TestHost, TheUpdateCheckAsksTheHostItselfAndFindsNoRelease) {
    auto reply = invoke(R"({"cmd":"update_check_latest","args":{"channel":null}})");
    ASSERT_TRUE(reply);
    // Here `error` is an object with a code and a message, where the other failures in these tests
    // carry plain text.
    EXPECT_EQ(reply->body, R"({"ok":false,"error":{"code":"RELEASE_NOT_FOUND","message":"暂无可用的更新版本。"}})");
}

TEST_F(TestHost, ASecondHostOnATakenPortFails) {
    const fs::path other_home = m_home / "other";
    fs::create_directories(other_home);
    pid_t second = start_host(m_port, other_home.string());
    ASSERT_GT(second, 0);
    auto status = exit_status_within(second, std::chrono::seconds(5));
    // Must come before the assertion, which leaves the test at once on failure; TearDown knows
    // only the first host's pid.
    if (!status) {
        ::kill(second, SIGTERM);
        ::waitpid(second, nullptr, 0);
    }
    ASSERT_TRUE(status.has_value()) << "the second host kept running on a taken port";
    EXPECT_EQ(*status, 1);
    // The first host still answers with its own home folder.
    auto reply = invoke(R"({"cmd":"fs_path_exists","args":{"path":")" + (m_home / "other").string() + "\"}}");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->body, R"({"ok":true,"value":true})");
}

}  // namespace
