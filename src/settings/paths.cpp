#include "settings/paths.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "common/platform.h"
#include "common/utf8.h"
#include "settings/settings_file.h"

namespace tobrisk {
namespace {

std::string join(const std::string& folder, std::string_view name) {
    if (!folder.empty() && folder.back() == '/') return folder + std::string(name);
    return folder + "/" + std::string(name);
}

// Decodes one UTF-8 code point at `i` (the text is valid UTF-8 or the byte counts as itself).
uint32_t decode_at(std::string_view s, size_t i, size_t& len) {
    const auto b0 = static_cast<uint8_t>(s[i]);
    auto cont = [&](size_t k) { return static_cast<uint32_t>(static_cast<uint8_t>(s[i + k]) & 0x3F); };
    if (b0 < 0x80) { len = 1; return b0; }
    if ((b0 & 0xE0) == 0xC0 && i + 1 < s.size()) { len = 2; return ((b0 & 0x1Fu) << 6) | cont(1); }
    if ((b0 & 0xF0) == 0xE0 && i + 2 < s.size()) { len = 3; return ((b0 & 0x0Fu) << 12) | (cont(1) << 6) | cont(2); }
    if ((b0 & 0xF8) == 0xF0 && i + 3 < s.size()) {
        len = 4;
        return ((b0 & 0x07u) << 18) | (cont(1) << 12) | (cont(2) << 6) | cont(3);
    }
    len = 1;
    return 0xFFFFFFFF;
}

bool is_white_space(uint32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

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
    if (slash == 0) parent = "/";
    if (name == "..") return {std::nullopt, parent};
    return {name, parent};
}

bool has_db_extension(std::string_view name) {
    if (name == "..") return false;
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return false;
    std::string_view ext = name.substr(dot + 1);
    return ext.size() == 2 && (ext[0] == 'd' || ext[0] == 'D') && (ext[1] == 'b' || ext[1] == 'B');
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
    size_t begin = 0;
    while (begin < text.size()) {
        size_t len;
        if (!is_white_space(decode_at(text, begin, len))) break;
        begin += len;
    }
    size_t end = begin;
    size_t i = begin;
    while (i < text.size()) {
        size_t len;
        uint32_t c = decode_at(text, i, len);
        i += len;
        if (!is_white_space(c)) end = i;
    }
    return text.substr(begin, end - begin);
}

std::string app_data_dir(const Platform& platform) {
    auto home = platform.profile_dir();
    return join(home ? *home : std::string("."), ".tobrisk");
}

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
