/*
 * Writes small SQLite storage files into temporary folders, asks stored_background which
 * background they lead to, and compares the two background constants with the page's style sheet.
 * data_folder builds the storage and utf16 supplies readable values for it; the folder name given
 * with each set of items keeps the cases apart.
 */
#include "main/host/stored_theme.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace tobrisk::host {
namespace {

namespace fs = std::filesystem;

/// A web view data folder whose one origin stored `items` (key, UTF-16LE value bytes) the way
/// WebKit keeps local storage.
fs::path data_folder(const std::string& name, const std::vector<std::pair<std::string, std::string>>& items) {
    // A folder left by an earlier run goes first, so CREATE TABLE starts on a new file and no old
    // row can decide a result.
    const fs::path dir = fs::path(::testing::TempDir()) / ("stored-theme-" + name);
    fs::remove_all(dir);
    fs::create_directories(dir / "localstorage");
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open((dir / "localstorage/tobrisk_app_0.localstorage").c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "CREATE TABLE ItemTable (key TEXT UNIQUE ON CONFLICT REPLACE, value BLOB NOT NULL ON CONFLICT FAIL)",
                 nullptr, nullptr, nullptr);
    for (const auto& [key, value] : items) {
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO ItemTable VALUES (?, ?)", -1, &insert, nullptr);
        sqlite3_bind_text(insert, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        // The length is passed explicitly because UTF-16 text is full of zero bytes: "dark" is 8
        // bytes, and reading up to the first zero would keep just the "d".
        sqlite3_bind_blob(insert, 2, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
        sqlite3_finalize(insert);
    }
    sqlite3_close(db);
    return dir;
}

// Works for ASCII alone: each character becomes its own byte followed by a zero byte, so "light"
// gives 10 bytes.
std::string utf16(const std::string& ascii) {
    std::string out;
    for (char c : ascii) out += std::string{c, '\0'};
    return out;
}

TEST(StoredTheme, TheWindowTakesTheBackgroundOfTheStoredTheme) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> items;
        const char* expected;
    };
    // "none-stored" holds "light" under another key, so a reader that ignored the key would answer
    // light. "not-text" has three bytes, an odd number that cannot be whole UTF-16 units.
    const Case cases[] = {
        {"light", {{"other", utf16("x")}, {"tobrisk-theme", utf16("light")}}, kLightBackground.css},
        {"dark", {{"tobrisk-theme", utf16("dark")}}, kDarkBackground.css},
        {"none-stored", {{"other", utf16("light")}}, kDarkBackground.css},
        {"not-text", {{"tobrisk-theme", "\xff\xfe\x01"}}, kDarkBackground.css},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(stored_background(data_folder(c.name, c.items).string()).css, c.expected) << c.name;
    }
    // A first start (no data folder yet) and a storage file that is not a database.
    EXPECT_STREQ(stored_background("/nonexistent/tobrisk-data").css, kDarkBackground.css);
    const fs::path broken = data_folder("broken", {});
    // Opening the stream truncates the database just made, so the file keeps its expected name but
    // holds plain text.
    std::ofstream(broken / "localstorage/tobrisk_app_0.localstorage") << "not a database";
    EXPECT_STREQ(stored_background(broken.string()).css, kDarkBackground.css);
}

TEST(StoredTheme, BackgroundsAreThePagesOwn) {
    std::ifstream file(std::string(TOBRISK_SOURCE_DIR) + "/web/app/globals.css");
    std::stringstream css;
    css << file.rdbuf();
    const std::string text = css.str();
    const auto background_of = [&text](const std::string& selector) {
        std::smatch m;
        // The leading line feed ties the selector to the start of a line, and `[^}]*` keeps the
        // match inside that one rule. The selector is itself read as a pattern, which is why the
        // dot of `.dark` arrives escaped.
        const std::regex rule("\n" + selector + " \\{[^}]*--background: (#[0-9a-f]+);");
        return std::regex_search(text, m, rule) ? m[1].str() : std::string("(none)");
    };
    EXPECT_EQ(background_of(":root"), kLightBackground.css);
    EXPECT_EQ(background_of("\\.dark"), kDarkBackground.css);
}

}  // namespace
}  // namespace tobrisk::host
