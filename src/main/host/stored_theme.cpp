/*
 * Picks the window's background from the theme the page stored, read straight from WebKit's SQLite
 * local storage file. A missing file, a database that does not open and an absent key all end as
 * nullopt, and anything other than exactly "light" gives the dark background.
 */
#include "main/host/stored_theme.h"

#include <sqlite3.h>

#include <filesystem>
#include <system_error>

namespace tobrisk::host {
namespace {

namespace fs = std::filesystem;

constexpr const char* kThemeKey = "tobrisk-theme";  // the page's theme storage key (web/shell/themeSettings.ts)

// WebKit's local storage of the application's origin (tobrisk://app), under the data folder.
constexpr const char* kOwnLocalStorage = "localstorage/tobrisk_app_0.localstorage";

// Joins each byte pair, low byte first: 6C 00 becomes 0x6C, "l". One unit outside ASCII empties
// the whole result, an odd last byte is ignored, and size 0 never touches the pointer.
std::string utf16le_to_utf8(const unsigned char* bytes, int size) {
    std::string out;
    for (int i = 0; i + 1 < size; i += 2) {
        const unsigned unit = bytes[i] | (bytes[i + 1] << 8);
        if (unit >= 0x80) return {};  // the values read here are plain ASCII words
        out.push_back(static_cast<char>(unit));
    }
    return out;
}

std::optional<std::string> read_item(const fs::path& file, const std::string& key) {
    sqlite3* db = nullptr;
    std::optional<std::string> value;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* query = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT value FROM ItemTable WHERE key = ?", -1, &query, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(query, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(query) == SQLITE_ROW) {
                // Copied out here because the blob's memory belongs to the statement and goes with
                // it.
                value = utf16le_to_utf8(static_cast<const unsigned char*>(sqlite3_column_blob(query, 0)),
                                        sqlite3_column_bytes(query, 0));
            }
        }
        // Comes before the close, which SQLite refuses while a statement is open; a null statement
        // is ignored.
        sqlite3_finalize(query);
    }
    // Outside the if because a failed open can still leave a handle to free.
    sqlite3_close(db);
    return value;
}

}  // namespace

std::optional<std::string> stored_page_item(const std::string& data_dir, const std::string& key) {
    const fs::path file = fs::path(data_dir) / kOwnLocalStorage;
    std::error_code failed;
    // With the error_code, a missing or unreadable folder gives false instead of an exception.
    if (!fs::is_regular_file(file, failed)) return std::nullopt;  // a first start
    return read_item(file, key);
}

Background stored_background(const std::string& data_dir) {
    return stored_page_item(data_dir, kThemeKey) == "light" ? kLightBackground : kDarkBackground;
}

}  // namespace tobrisk::host
