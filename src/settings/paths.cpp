/*
 * Works out where the settings file and the database folder live, and gives project paths one
 * normal form for storing and comparing. The database file rule and the display name both rest on
 * one splitter that finds a path's last ordinary component. The database folder is looked up in
 * the settings file, so that file's own location depends on the data folder alone.
 */
#include "settings/paths.h"

#include <climits>
#include <filesystem>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "common/os_error.h"
#include "common/platform.h"
#include "common/utf8.h"
#include "settings/settings_file.h"

namespace tobrisk {
namespace {

std::string join(const std::string& folder, std::string_view name) {
    if (!folder.empty() && folder.back() == '/') return folder + std::string(name);
    return folder + "/" + std::string(name);
}

// Both views point into the text given to split_last_component, so that text must outlive the
// split.
struct PathSplit {
    std::optional<std::string_view> file_name;
    std::string_view parent;  // the text before the last component, trailing separators removed
};

// The last component of a path when it is an ordinary name: trailing separators and "."
// components do not count; "..", a root and the empty path have none.
PathSplit split_last_component(std::string_view path) {
    std::string_view rest = path;
    for (;;) {
        while (rest.size() > 1 && rest.back() == '/') rest.remove_suffix(1);
        if (rest == "/" || rest.empty()) return {std::nullopt, rest};
        if (rest == ".") return {std::nullopt, {}};
        // Cutting "/." can expose another separator or dot component, hence the loop:
        // "/lib/store.db/." shrinks to "/lib/store.db", which gives "store.db" and "/lib".
        if (rest.size() >= 2 && rest.substr(rest.size() - 2) == "/.") {
            rest.remove_suffix(2);
            if (rest.empty()) return {std::nullopt, "/"};
            continue;
        }
        break;
    }
    size_t slash = rest.rfind('/');
    std::string_view name = slash == std::string_view::npos ? rest : rest.substr(slash + 1);
    std::string_view parent = slash == std::string_view::npos ? std::string_view() : rest.substr(0, slash);
    while (parent.size() > 1 && parent.back() == '/') parent.remove_suffix(1);
    // For "/x.db" the cut leaves nothing before the slash; putting the root back keeps it distinct
    // from a bare "x.db", whose parent stays empty.
    if (slash == 0) parent = "/";
    if (name == "..") return {std::nullopt, parent};
    return {name, parent};
}

bool has_db_extension(std::string_view name) {
    if (name == "..") return false;
    size_t dot = name.rfind('.');
    // A dot at the start makes a hidden name, not an extension, so "/lib/.db" is kept whole as a
    // folder.
    if (dot == std::string_view::npos || dot == 0) return false;
    std::string_view ext = name.substr(dot + 1);
    return ext.size() == 2 && (ext[0] == 'd' || ext[0] == 'D') && (ext[1] == 'b' || ext[1] == 'B');
}

}  // namespace

std::string settings_file_path(const Platform& platform) {
    return join(app_data_dir(platform), kSettingsFileName);
}

std::string resolve_database_folder(const Platform& platform, const std::string& path) {
    PathSplit split = split_last_component(path);
    if (!split.file_name || !has_db_extension(*split.file_name)) return path;
    if (split.parent.empty()) return app_data_dir(platform);
    return std::string(split.parent);
}

std::string database_dir(const Platform& platform) {
    AppSettings settings = load_settings(platform);
    if (settings.database_path && !settings.database_path->empty()) {
        return resolve_database_folder(platform, *settings.database_path);
    }
    return app_data_dir(platform);
}

std::string normalize_project_path(std::string_view path) {
    std::string trimmed(trim_white_space(path));
    if (trimmed.empty()) return trimmed;
    char resolved[PATH_MAX];
    // realpath follows symbolic links and removes ".." but fails for a file that does not exist;
    // such a path stays as typed, and a relative one stays relative.
    if (::realpath(trimmed.c_str(), resolved) != nullptr) return utf8_lossy(resolved);
    return trimmed;
}

bool same_project_path(std::string_view a, std::string_view b) { return a == b; }

std::string project_display_name(std::string_view path) {
    PathSplit split = split_last_component(path);
    if (!split.file_name || split.file_name->empty()) return "project.brevix";
    return std::string(*split.file_name);
}

std::string now_unix_millis_text(const Platform& platform) {
    int64_t ms = platform.now_ms();
    if (ms < 0) return "0";
    return std::to_string(ms);
}

}  // namespace tobrisk
