/*
 * Exercises the release check from the inside out: manifest bodies given straight to
 * read_release_manifest, the address and clock helpers, whole checks against a loopback HTTPS
 * server, and the update_check_latest command through the dispatcher. Manifests are signed with a
 * key pair made at run time, whose public half is passed to the reader. Many outcomes are compared
 * as serialized text, so key order and exact wording count as much as the values. A saved proxy
 * setting without a host serves as a failure that needs no network.
 */
#include "update/update_check.h"

#include <gtest/gtest.h>

#include <regex>

#include "common/command_table.h"
#include "db/db_state.h"
#include "settings/settings_file.h"
#include "settings/test_servers.h"
#include "settings/test_support.h"
#include "update/signing_test_key.h"

namespace tobrisk {
namespace {

using nlohmann::json;
using Outcome = std::variant<UpdateCheckResult, ServiceError>;

// Writes whichever alternative is held as JSON, so a test expecting a result but getting an error
// shows the error's code and message in its failure output.
std::string dump(const Outcome& o) {
    if (const auto* e = std::get_if<ServiceError>(&o)) return service_error_to_json(*e).dump();
    return update_check_result_to_json(std::get<UpdateCheckResult>(o)).dump();
}

// Uses the same writer as dump, so both sides of a comparison are formatted alike.
std::string error_json(const char* code, const std::string& message) {
    return service_error_to_json(ServiceError{code, message}).dump();
}

// Joined from two sources: the verifier's own message, then the ending that read_release_manifest
// adds. A change to either wording must be carried over here.
const std::string kTampered = "服务器响应签名校验失败。版本信息可能被篡改，已拒绝。";
const std::string kUnsigned = "版本信息没有签名，已拒绝。请从Fenwold官网下载官方安装包。";

// GoogleTest builds a new fixture for each test, so each one signs with its own key pair and a
// manifest signed in one test would not verify in another.
class ManifestReading : public ::testing::Test {
protected:
    // Takes the manifest as it stands, signed or not, and verifies it against this fixture's
    // public key.
    Outcome read(const json& manifest, const std::string& current = "1.1.0", const std::string& channel = "stable") {
        return read_release_manifest(manifest.dump(), current, channel, key.spki());
    }
    // Signs first, replacing any signature already present, and leaves the requested channel at
    // "stable".
    Outcome read_signed(json manifest, const std::string& current = "1.1.0") {
        return read(key.signed_manifest(std::move(manifest)), current);
    }
    testing::SigningKey key;
};

// The cases follow the order of the reader's checks: parsing and depth, object, signature present,
// signature valid, version. A body with two faults must report the earlier one.
TEST_F(ManifestReading, RefusesWhatIsNotASignedManifestObjectInOrder) {
    // The 88 characters decode to 64 bytes, the length of an Ed25519 signature. Its form is
    // therefore acceptable and the refusal comes from the verification itself, although the
    // version is missing as well.
    json unsigned_without_version = {{"notes", "x"}, {"signature", std::string(86, 'A') + "=="}};
    // The signature covers the extra member, so erasing it afterwards changes the signed payload
    // even though the reader has no use for that member.
    json extra_removed = key.signed_manifest({{"version", "2.0.0"}, {"extra", {1, 2}}});
    extra_removed.erase("extra");
    struct Case { const char* name; std::string body; std::string error; };
    const Case cases[] = {
        {"empty body", "", error_json("INVALID_RESPONSE", "版本信息无法识别，请稍后重试。")},
        {"not JSON", "<html>", error_json("INVALID_RESPONSE", "版本信息无法识别，请稍后重试。")},
        {"nested too deep", R"({"version":"2.0.0","x":)" + std::string(100000, '[') + std::string(100000, ']') + "}",
         error_json("INVALID_RESPONSE", "版本信息无法识别，请稍后重试。")},
        {"an array", "[]", error_json("INVALID_RESPONSE", "版本信息格式不正确，应为 JSON 对象。")},
        {"a text", "\"1.2.0\"", error_json("INVALID_RESPONSE", "版本信息格式不正确，应为 JSON 对象。")},
        {"no signature", R"({"version":"2.0.0"})", error_json("SIGNATURE_INVALID", kUnsigned)},
        {"a number as signature", R"({"version":"2.0.0","signature":5})", error_json("SIGNATURE_INVALID", kUnsigned)},
        {"blanks as signature", R"({"version":"2.0.0","signature":" \n\t "})", error_json("SIGNATURE_INVALID", kUnsigned)},
        // The signature is judged before the version is looked at.
        {"bad signature, no version", unsigned_without_version.dump(), error_json("SIGNATURE_INVALID", kTampered)},
        {"signature not Base64", R"({"version":"2.0.0","signature":"%%%"})",
         error_json("SIGNATURE_INVALID", "响应签名不是合法的 base64。版本信息可能被篡改，已拒绝。")},
        {"signature too short", R"({"version":"2.0.0","signature":"AAAA"})",
         error_json("SIGNATURE_INVALID", "响应签名长度不正确。版本信息可能被篡改，已拒绝。")},
        {"an extra member removed after signing", extra_removed.dump(), error_json("SIGNATURE_INVALID", kTampered)},
        {"signed without version", key.signed_manifest({{"notes", "n"}}).dump(),
         error_json("INVALID_RESPONSE", "版本信息缺少 version 字段。")},
        {"signed with a numeric version", key.signed_manifest({{"version", 2}}).dump(),
         error_json("INVALID_RESPONSE", "版本信息缺少 version 字段。")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dump(read_release_manifest(c.body, "1.1.0", "stable", key.spki())), c.error) << c.name;
    }
}

TEST_F(ManifestReading, AnswersTheResultWithEveryKeyInOrder) {
    // The blanks around the notes must survive unchanged, and the unknown member is covered by the
    // signature but must not show up in the answer.
    json full = {{"version", "1.2.0"},
                 {"minSupportedVersion", "1.0.0"},
                 {"channel", "beta"},
                 {"notes", "  line 1\n  line 2 "},
                 {"publishedAt", "2025-03-14"},
                 {"download", {{"url", "https://dl.example/t.exe"}, {"filename", "t.exe"}, {"sha256", "ab12"}, {"size", 15728640}}},
                 {"somethingNew", {{"any", "shape"}}}};
    // Compared as text on purpose: comparing parsed objects would not notice a changed key order.
    EXPECT_EQ(dump(read_signed(full)),
              R"({"currentVersion":"1.1.0","latestVersion":"1.2.0","updateAvailable":true,"upgradeRequired":false,)"
              R"("channel":"beta","notes":"  line 1\n  line 2 ","publishedAt":"2025-03-14",)"
              R"("downloadUrl":"https://dl.example/t.exe","filename":"t.exe","sha256":"ab12","size":15728640,)"
              R"("minSupportedVersion":"1.0.0"})");
    // Nothing optional: the requested channel, empty notes, null for the rest.
    EXPECT_EQ(dump(read(key.signed_manifest({{"version", "1.1.0"}}), "1.1.0", "beta")),
              R"({"currentVersion":"1.1.0","latestVersion":"1.1.0","updateAvailable":false,"upgradeRequired":false,)"
              R"("channel":"beta","notes":"","publishedAt":null,"downloadUrl":null,"filename":null,"sha256":null,)"
              R"("size":null,"minSupportedVersion":null})");
}

TEST_F(ManifestReading, ReadsOptionalMembersByTheirTypesAndComparesIndependently) {
    // The key names a member of the answer, not of the manifest: download.url, for example, is
    // looked up as downloadUrl. A manifest is repeated when several members of its answer matter.
    struct Case { const char* manifest; const char* key; json expected; };
    // The versions are compared with the default current version 1.1.0. In the size cases 1e3 is a
    // whole number in value, but the parser stores it as a float, so it reads as absent just like
    // 1.5.
    const Case cases[] = {
        {R"({"version":"1.0.0","minSupportedVersion":"2.0.0"})", "updateAvailable", false},
        {R"({"version":"1.0.0","minSupportedVersion":"2.0.0"})", "upgradeRequired", true},
        {R"({"version":"v1.1.1","minSupportedVersion":"1.1.0"})", "updateAvailable", true},
        {R"({"version":"v1.1.1","minSupportedVersion":"1.1.0"})", "upgradeRequired", false},
        {R"({"version":"1.2.0","minSupportedVersion":7})", "minSupportedVersion", nullptr},
        {R"({"version":"1.2.0","channel":["x"],"notes":5,"publishedAt":false})", "channel", "stable"},
        {R"({"version":"1.2.0","channel":["x"],"notes":5,"publishedAt":false})", "notes", ""},
        {R"({"version":"1.2.0","channel":["x"],"notes":5,"publishedAt":false})", "publishedAt", nullptr},
        {R"({"version":"1.2.0","download":{"size":0}})", "size", 0},
        {R"({"version":"1.2.0","download":{"size":18446744073709551615}})", "size", 18446744073709551615ull},
        {R"({"version":"1.2.0","download":{"size":1.5}})", "size", nullptr},
        {R"({"version":"1.2.0","download":{"size":-1}})", "size", nullptr},
        {R"({"version":"1.2.0","download":{"size":1e3}})", "size", nullptr},
        {R"({"version":"1.2.0","download":{"size":"42"}})", "size", nullptr},
        {R"({"version":"1.2.0","download":"https://x"})", "downloadUrl", nullptr},
        {R"({"version":"1.2.0","download":{"url":1,"filename":"f","sha256":null}})", "filename", "f"},
        {R"({"version":"1.2.0","download":{"url":1,"filename":"f","sha256":null}})", "downloadUrl", nullptr},
        // The last of two equal names counts, in the signed payload too.
        {R"({"version":"9.0.0","version":"1.0.0"})", "latestVersion", "1.0.0"},
    };
    for (const Case& c : cases) {
        // Parsing merges repeated names before signing, so for the doubled version it is the later
        // "1.0.0" that gets signed and written out.
        json manifest = json::parse(c.manifest);
        auto r = read_signed(manifest);
        // Must stop the test rather than continue: an error object lacks these keys, and looking
        // one up below would yield null, so the cases that expect null would pass on a refused
        // manifest.
        ASSERT_TRUE(std::holds_alternative<UpdateCheckResult>(r)) << c.manifest << " " << dump(r);
        EXPECT_EQ(json::parse(dump(r))[c.key], c.expected) << c.manifest << " " << c.key;
    }
}

TEST(UpdateCheckAddress, AddsTheCacheBustingTimeStamp) {
    EXPECT_EQ(manifest_request_url("https://h/tobrisk/latest.json", 1700000000123), "https://h/tobrisk/latest.json?t=1700000000123");
    EXPECT_EQ(manifest_request_url("https://h/latest.json?x=1", 5), "https://h/latest.json?x=1&t=5");
    using std::chrono::system_clock;
    // Five seconds before 1970 gives 0, not -5000.
    EXPECT_EQ(unix_ms_since_epoch(system_clock::time_point(std::chrono::milliseconds(-5000))), 0);
    // The 999 spare microseconds are cut off, not rounded up to 124.
    EXPECT_EQ(unix_ms_since_epoch(system_clock::time_point(std::chrono::microseconds(1700000000123999))), 1700000000123);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The host is left out because a build may set another.
    EXPECT_EQ(default_update_check_options().manifest_url.rfind("https://", 0), 0u);
    EXPECT_TRUE(default_update_check_options().manifest_url.ends_with("/tobrisk/latest.json"));
}

// Against a loopback HTTPS server with the test's own authority and key.
class UpdateCheckOverHttp : public ::testing::Test {
protected:
    // Proxy variables inherited from the shell could otherwise send the loopback requests to a
    // proxy.
    void SetUp() override {
        for (const char* v : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
            ::unsetenv(v);
        }
    }
    // Runs the whole check as version 1.1.0 against a path on the loopback server. The certificate
    // authority and the manifest key are separate kinds of trust, and both must be the test's own
    // for a manifest to be accepted.
    Outcome check(const std::string& path, std::optional<std::string> channel = std::nullopt) {
        UpdateCheckOptions options;
        options.manifest_url = "https://127.0.0.1:" + std::to_string(origin.port()) + path;
        options.public_key = key.spki();
        options.http.ca_file = authority.ca_file();
        // Kept short so that a stalled exchange fails the test soon.
        options.time_limit = std::chrono::seconds(5);
        return check_latest_release(platform, "1.1.0", channel, options);
    }

    // The order of these members matters: platform and authority take the directory's path, and
    // origin takes the authority's address. Members are built from top to bottom and destroyed in
    // reverse, so what is borrowed outlives its borrower.
    testing::TempDir dir;
    testing::FakePlatform platform{dir.path()};
    testing::TestAuthority authority{dir.path()};
    testing::OriginServer origin{&authority};
    testing::SigningKey key;
};

TEST_F(UpdateCheckOverHttp, AnswersEachKindOfServerReply) {
    origin.serve_file("/tobrisk/latest.json", key.signed_manifest({{"version", "1.2.0"}, {"notes", "new"}}).dump());
    json forged = key.signed_manifest({{"version", "1.2.0"}});
    // Changed after signing. The version would count as newer than 1.1.0, so a reader that skipped
    // the signature would offer it as an update.
    forged["version"] = "9.9.9";
    origin.serve_file("/forged.json", forged.dump());
    origin.serve_file("/text.json", "not json at all");
    // One byte over the limit, 1048577 in all. The expected answer is a network error and not
    // INVALID_RESPONSE, because the transfer fails before the body is parsed.
    origin.serve_file("/huge.json", std::string(kMaxManifestBytes + 1, ' '));
    struct Case { const char* path; std::string answer; };
    const Case cases[] = {
        {"/status/404", error_json("RELEASE_NOT_FOUND", "暂无可用的更新版本。")},
        {"/status/500", error_json("NETWORK_ERROR", "无法获取Fenwold版本信息：HTTP 500")},
        {"/status/304", error_json("NETWORK_ERROR", "无法获取Fenwold版本信息：HTTP 304")},
        {"/text.json", error_json("INVALID_RESPONSE", "版本信息无法识别，请稍后重试。")},
        {"/forged.json", error_json("SIGNATURE_INVALID", kTampered)},
        {"/huge.json", error_json("NETWORK_ERROR", "无法获取Fenwold版本信息：the response body is larger than 1048576 bytes")},
        {"/tobrisk/latest.json",
         R"({"currentVersion":"1.1.0","latestVersion":"1.2.0","updateAvailable":true,"upgradeRequired":false,)"
         R"("channel":"stable","notes":"new","publishedAt":null,"downloadUrl":null,"filename":null,"sha256":null,)"
         R"("size":null,"minSupportedVersion":null})"},
    };
    // The path is the failure label, as the cases differ in nothing else.
    for (const Case& c : cases) EXPECT_EQ(dump(check(c.path)), c.answer) << c.path;

    // One GET with the time stamp and Cache-Control, nothing about the user or the channel.
    ASSERT_TRUE(std::holds_alternative<UpdateCheckResult>(check("/tobrisk/latest.json", "  beta ")));
    // The requests of the loop above are recorded too, so the last entry is the one from the check
    // just made; another check in between would shift it.
    const std::string request = origin.seen().back();
    // Thirteen digits fit a clock in milliseconds from 2001 until 2286; a stamp in seconds would
    // have ten and fail.
    EXPECT_TRUE(std::regex_search(request, std::regex("^GET /tobrisk/latest\\.json\\?t=[0-9]{13} HTTP/1\\.1\r\n"))) << request;
    EXPECT_NE(request.find("\r\nCache-Control: no-cache\r\n"), std::string::npos) << request;
    // The check was asked for "beta", so this shows that the channel stays on this side.
    EXPECT_EQ(request.find("beta"), std::string::npos);
    EXPECT_EQ(request.find("User-Agent"), std::string::npos);
}

TEST_F(UpdateCheckOverHttp, TransportAndClientFailuresAreNetworkErrors) {
    // No authority file is set, since the connection fails before a certificate could matter.
    UpdateCheckOptions options;  // nothing listens on port 1
    options.manifest_url = "https://127.0.0.1:1/tobrisk/latest.json";
    options.public_key = key.spki();
    auto unreachable = check_latest_release(platform, "1.1.0", std::nullopt, options);
    ASSERT_TRUE(std::holds_alternative<ServiceError>(unreachable));
    EXPECT_EQ(std::get<ServiceError>(unreachable).code, "NETWORK_ERROR");
    // Only the fixed beginning is compared; the rest is the transport's own text for the failed
    // connection.
    EXPECT_TRUE(std::get<ServiceError>(unreachable).message.starts_with("无法获取Fenwold版本信息：")) << dump(unreachable);

    // The settings are read afresh: an unusable proxy fails before anything is sent.
    AppSettings settings;
    // Switched on without a host being filled in, which the expected message below names as the
    // cause.
    settings.proxy.enabled = true;
    // Saved through the same platform object the check loads from. If saving failed, the check
    // would run without the proxy and the comparison below would mean nothing.
    ASSERT_TRUE(save_settings(platform, settings));
    // No file is registered at this path in this test, so a request that did go out could not
    // produce the expected proxy message.
    EXPECT_EQ(dump(check("/tobrisk/latest.json")),
              error_json("NETWORK_ERROR", "无法获取Fenwold版本信息：Proxy host is required"));
}

// Uses the hostless proxy again, so the command fails the same way on any machine and needs no
// server.
TEST(UpdateCommand, AnswersFailuresWithTheServiceErrorObject) {
    testing::TempDir dir;
    testing::FakePlatform platform{dir.path()};
    AppSettings settings;
    settings.proxy.enabled = true;
    ASSERT_TRUE(save_settings(platform, settings));
    DbState db(dir.path() + "/tobrisk.db");
    CommandContext ctx{db, platform};
    // A missing, a null and a padded channel are all valid arguments: each must get past argument
    // checking and reach the proxy failure.
    for (const Json& args : {Json::object(), Json{{"channel", nullptr}}, Json{{"channel", " beta "}}}) {
        auto reply = dispatch_command(CommandCall{"update_check_latest", args, false}, ctx);
        ASSERT_TRUE(reply.has_value());
        EXPECT_FALSE(reply->ok);
        // The value is the code and message object itself, in that key order, not a text wrapped
        // around it.
        EXPECT_EQ(reply->value.dump(), error_json("NETWORK_ERROR", "无法获取Fenwold版本信息：Proxy host is required"));
    }
    // A channel of the wrong type is refused before the check runs, which shows in the reply: a
    // plain string instead of the proxy error object.
    auto bad = dispatch_command(CommandCall{"update_check_latest", Json{{"channel", 5}}, false}, ctx);
    ASSERT_TRUE(bad.has_value());
    EXPECT_EQ(bad->value, OrderedJson("invalid args `channel` for command `update_check_latest`: "
                                      "invalid type: integer `5`, expected a string"));
}

}  // namespace
}  // namespace tobrisk
