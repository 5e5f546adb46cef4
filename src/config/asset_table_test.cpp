/*
 * Tests request handling on a small table compressed at run time, then the type rules, broken
 * streams and the embedded export. The fixture owns the paths and compressed bytes that its table
 * only refers to, and its helper turns a response into a body and type pair for comparison. The
 * last test compares the embedded table with the export folder on disk and is skipped when that
 * folder is absent.
 */
#include "config/asset_table.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace tobrisk {
namespace {

std::vector<uint8_t> compress(const std::string& s) {
    // On input size is the room available and on return the number of bytes written, so the buffer
    // is made large first and trimmed afterwards.
    size_t size = BrotliEncoderMaxCompressedSize(s.size()) + 16;
    std::vector<uint8_t> out(size);
    BrotliEncoderCompress(9, 22, BROTLI_MODE_GENERIC, s.size(),
                          reinterpret_cast<const uint8_t*>(s.data()), &size, out.data());
    out.resize(size);
    return out;
}

const std::string kHome = "<!DOCTYPE html><html><head><title>Tobrisk</title></head></html>";
const std::string kLibrary = "<!DOCTYPE html><html lang=\"zh-CN\"><body>library</body></html>";
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "rest";
// The explicit length keeps the zero bytes; without it the string would be empty, since the first
// byte is zero.
const std::string kIco = std::string("\x00\x00\x01\x00\x06\x00", 6) + "icon";
const std::string kWoff2 = "wOF2font";

class ServeAsset : public ::testing::Test {
protected:
    void SetUp() override {
        std::map<std::string, std::string> files = {
            {"/index.html", kHome},
            {"/library.html", kLibrary},
            {"/library.txt", "1:payload of the library route"},
            {"/help.html", "<!DOCTYPE html><html>help</html>"},
            {"/help/exports.html", "<!DOCTYPE html><html>exports</html>"},
            {"/material-library.html", "<!DOCTYPE html><html>materials</html>"},
            {"/favicon.ico", kIco},
            {"/help/tobrisk-workflow.svg", "<?xml version=\"1.0\"?><svg/>"},
            {"/logo.png", kPng},
            {"/_next/static/media/83afe278b6a6bb3c-s.p.27fa3ydrbgk29.woff2", kWoff2},
            {"/_next/static/chunks/app.js", "console.log(1)"},
            {"/_next/static/chunks/site.css", "body{}"},
            {"/data.json", "{}"},
            {"/docs/index.html", "<html><body>docs</body></html>"},
        };
        // Entries hold views into m_paths and m_blobs. Both vectors are filled completely before a
        // view is taken, because growth moves the strings, and a short string's characters may
        // move with it.
        for (auto& [path, bytes] : files) {
            m_paths.push_back(path);
            m_blobs.push_back(compress(bytes));
        }
        std::vector<AssetEntry> entries;
        for (size_t i = 0; i < m_paths.size(); ++i) entries.push_back({m_paths[i], m_blobs[i]});
        m_table = AssetTable(std::move(entries), {});
    }

    // Checks the status here, so each case that goes through this helper also proves that a
    // fallback answers 200.
    std::pair<std::string, std::string> serve(const std::string& url) {
        AssetResponse r = serve_asset_request(m_table, url, "tobrisk://app");
        EXPECT_EQ(r.status, 200);
        return {std::string(r.body.begin(), r.body.end()), r.mime_type};
    }

    // These two vectors back the views in m_table and must stay unchanged while the table is in
    // use.
    std::vector<std::string> m_paths;
    std::vector<std::vector<uint8_t>> m_blobs;
    AssetTable m_table;
};

TEST_F(ServeAsset, AnswersEachRequestByTheLookupAndTypeRules) {
    // Each row gives a request, the body expected and its type. The rows cover the Home page,
    // sibling names, encoded characters, query and fragment removal, and signatures against
    // extensions. The SVG row opens with an XML declaration, so it would report text/xml if the
    // extension did not take precedence. The missing script row expects text/html, because the
    // type follows the Home body that is served instead.
    struct Case { const char* url; std::string body; const char* mime; } cases[] = {
        {"tobrisk://app/", kHome, "text/html"},
        {"tobrisk://app", kHome, "text/html"},
        {"/library", kLibrary, "text/html"},
        {"/library/", kLibrary, "text/html"},
        {"/help", "<!DOCTYPE html><html>help</html>", "text/html"},
        {"/help/exports", "<!DOCTYPE html><html>exports</html>", "text/html"},
        {"/index", kHome, "text/html"},
        {"/material%2Dlibrary", "<!DOCTYPE html><html>materials</html>", "text/html"},
        {"/library.txt?_rsc=abc", "1:payload of the library route", "text/plain"},
        {"/library.txt#frag", "1:payload of the library route", "text/plain"},
        {"/favicon.ico?favicon.0b3bf435.ico", kIco, "image/vnd.microsoft.icon"},
        {"/help/tobrisk-workflow.svg", "<?xml version=\"1.0\"?><svg/>", "image/svg+xml"},
        {"/_next/static/media/83afe278b6a6bb3c-s.p.27fa3ydrbgk29.woff2", kWoff2, "application/font-woff"},
        {"/logo.png", kPng, "image/png"},
        {"/_next/static/chunks/app.js", "console.log(1)", "text/javascript"},
        {"/_next/static/chunks/site.css", "body{}", "text/css"},
        {"/data.json", "{}", "application/json"},
        {"/docs", "<html><body>docs</body></html>", "text/html"},
        // Exact, case-sensitive lookups: another case has no entry and no sibling.
        {"/Library", kHome, "text/html"},
        {"/no-such-page", kHome, "text/html"},
        {"/_next/static/chunks/missing.js", kHome, "text/html"},
        // Empty and "." segments vanish, "\" separates, ".." stays a literal segment.
        {"//library", kLibrary, "text/html"},
        {"/./library", kLibrary, "text/html"},
        {"/help\\exports", "<!DOCTYPE html><html>exports</html>", "text/html"},
        {"/help/../library", kHome, "text/html"},
    };
    // The address is added to each message, since one loop runs the whole table and a failure
    // would not otherwise name its row.
    for (const auto& c : cases) {
        auto [body, mime] = serve(c.url);
        EXPECT_EQ(body, c.body) << c.url;
        EXPECT_EQ(mime, c.mime) << c.url;
    }
}

TEST_F(ServeAsset, SendsTypeAndOriginHeadersAndNoPolicy) {
    AssetResponse r = serve_asset_request(m_table, "/library", "tobrisk://app");
    std::map<std::string, std::string> headers(r.headers.begin(), r.headers.end());
    EXPECT_EQ(headers["Content-Type"], "text/html");
    EXPECT_EQ(headers["Access-Control-Allow-Origin"], "tobrisk://app");
    // Uses count because operator[] would insert the missing name and could not tell an absent
    // header from an empty one.
    EXPECT_EQ(headers.count("Content-Security-Policy"), 0u);
}

TEST(AssetMimeType, UsesTheExtensionTableWhenTheBodyIsNotRecognised) {
    // Two letters match no signature, so the result depends on the path alone. That is why
    // "a.woff2" gives text/html here, while a real font body is recognised by its first bytes.
    const std::vector<uint8_t> plain = {'a', 'b'};
    struct Case { const char* path; const char* mime; } cases[] = {
        {"a.css", "text/css"}, {"a.less", "text/css"}, {"a.sass", "text/css"}, {"a.styl", "text/css"},
        {"a.csv", "text/csv"}, {"a.html", "text/html"}, {"a.ico", "image/vnd.microsoft.icon"},
        {"a.js", "text/javascript"}, {"a.mjs", "text/javascript"}, {"a.json", "application/json"},
        {"a.jsonld", "application/ld+json"}, {"a.mp4", "video/mp4"}, {"a.bin", "application/octet-stream"},
        {"a.rtf", "application/rtf"}, {"a.svg", "image/svg+xml"}, {"a.txt", "text/plain"},
        {"a.TXT", "text/html"}, {"a.woff2", "text/html"}, {"noext", "text/html"},
    };
    for (const auto& c : cases) EXPECT_EQ(asset_mime_type(plain, c.path), c.mime) << c.path;
}

TEST(AssetMimeType, RecognisesHtmlInAnyCaseAfterWhiteSpace) {
    // The path ends in ".txt", which alone would give text/plain, so text/html can only come from
    // the body.
    for (std::string doc : {"  <!doctype html><p>", "\n<HTML>", "<head>", "<!-- c -->"}) {
        std::vector<uint8_t> body(doc.begin(), doc.end());
        EXPECT_EQ(asset_mime_type(body, "page.txt"), "text/html") << doc;
    }
}

TEST(AssetTableLookup, ABrokenStreamCountsAsAbsent) {
    // Static storage keeps the bytes alive for the table, which refers to them without copying.
    // The path exists in the table, so the first check fails in decoding and the second in the
    // lookup.
    static const uint8_t garbage[] = {1, 2, 3, 4};
    AssetTable t({{"/index.html", garbage}}, {});
    EXPECT_FALSE(t.get("/index.html").has_value());
    EXPECT_FALSE(t.get("/other").has_value());
}

// Every file of the web export embedded in this build comes back byte for byte.
TEST(EmbeddedAssets, EveryFileRoundTripsToItsSourceBytes) {
    namespace fs = std::filesystem;
    const char* src = TOBRISK_SOURCE_DIR;
    const fs::path out = fs::path(src) / "web" / "out";
    const AssetTable& table = embedded_asset_table();
    if (!fs::is_directory(out)) GTEST_SKIP() << "no web export in this build";
    size_t files = 0;
    for (const auto& e : fs::recursive_directory_iterator(out)) {
        if (!e.is_regular_file()) continue;
        ++files;
        // Binary mode prevents line-end translation, which would spoil the byte comparison on some
        // platforms.
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        const std::string expected = ss.str();
        // Table paths start with "/" and use forward slashes, so the relative path is written in
        // generic form on any platform.
        const std::string path = "/" + fs::relative(e.path(), out).generic_string();
        auto got = table.get(path);
        // Stops the test on a missing entry, because the next line dereferences the result.
        ASSERT_TRUE(got.has_value()) << path;
        EXPECT_EQ(std::string(got->begin(), got->end()), expected) << path;
    }
    // Each file on disk was found above, so equal counts also show that the table holds no entry
    // without a file.
    EXPECT_EQ(files, table.size());
    EXPECT_TRUE(table.get("/index.html").has_value());
}

}  // namespace
}  // namespace tobrisk
