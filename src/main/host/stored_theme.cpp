#include "main/host/stored_theme.h"

#include <sqlite3.h>

#include <filesystem>
#include <system_error>
#include <vector>

namespace tobrisk::host {
namespace {

namespace fs = std::filesystem;

constexpr const char* kThemeKey = "tobrisk-theme";  // the page's theme storage key (web/shell/themeSettings.ts)

/// The local-storage files under the data folder: storage/<origin>/<origin>/LocalStorage/.
std::vector<fs::path> local_storage_files(const std::string& data_dir) {
    std::vector<fs::path> found;
    std::error_code failed;
    for (fs::recursive_directory_iterator it(fs::path(data_dir) / "storage", failed), end; !failed && it != end;
         it.increment(failed)) {
        if (it.depth() > 3) it.disable_recursion_pending();
        if (it->path().filename() == "localstorage.sqlite3" && it->path().parent_path().filename() == "LocalStorage")
            found.push_back(it->path());
    }
    return found;
}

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
                value = utf16le_to_utf8(static_cast<const unsigned char*>(sqlite3_column_blob(query, 0)),
                                        sqlite3_column_bytes(query, 0));
            }
        }
        sqlite3_finalize(query);
    }
    sqlite3_close(db);
    return value;
}

}  // namespace

std::optional<std::string> stored_page_item(const std::string& data_dir, const std::string& key) {
    for (const fs::path& file : local_storage_files(data_dir)) {
        if (auto value = read_item(file, key)) return value;
    }
    return std::nullopt;
}

Background stored_background(const std::string& data_dir) {
    return stored_page_item(data_dir, kThemeKey) == "light" ? kLightBackground : kDarkBackground;
}

}  // namespace tobrisk::host
