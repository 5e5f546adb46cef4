/*
 * Reads settings.json into an AppSettings record and writes the record back as text in a fixed
 * layout. Loading parses strictly, and anything unusable ends as defaults without touching the
 * file. Every write goes through update_settings, which makes the folder, then loads, applies the
 * change and calls write_settings under the lock; save_settings is the case where the change
 * replaces everything. The proxy password is plain in the record and sealed on disk, so it is
 * opened while parsing and sealed while writing.
 */
#include "settings/settings_file.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <set>

#include <nlohmann/json.hpp>

#include "common/atomic_file.h"
#include "common/file_lock.h"
#include "common/json_text.h"
#include "common/os_error.h"
#include "common/platform.h"
#include "common/utf8.h"
#include "settings/password_box.h"
#include "common/strict_json.h"
#include "settings/paths.h"

namespace tobrisk {
namespace {

using nlohmann::json;

// Two layers keep three outcomes apart: an empty outer optional means a wrong type, a filled outer
// with an empty inner means null, and both filled means text.
std::optional<std::optional<std::string>> read_optional_text(const json& v) {
    if (v.is_null()) return std::optional<std::string>();
    if (v.is_string()) return std::optional<std::string>(v.get<std::string>());
    return std::nullopt;
}

// All three texts must be there; unknown members are passed over. The pointers refer into v, so
// nothing is copied until the entry is known to be good.
std::optional<RecentProjectEntry> read_entry(const json& v) {
    if (!v.is_object()) return std::nullopt;
    const json* path = nullptr;
    const json* name = nullptr;
    const json* at = nullptr;
    for (auto it = v.begin(); it != v.end(); ++it) {
        if (it.key() == "path") path = &it.value();
        else if (it.key() == "name") name = &it.value();
        else if (it.key() == "lastOpenedAt") at = &it.value();
    }
    if (!path || !name || !at || !path->is_string() || !name->is_string() || !at->is_string()) {
        return std::nullopt;
    }
    return RecentProjectEntry{path->get<std::string>(), name->get<std::string>(), at->get<std::string>()};
}

void write_string(std::string& out, std::string_view s) { append_json_quoted(out, s); }

void write_optional(std::string& out, const std::optional<std::string>& s) {
    if (s) write_string(out, *s);
    else out += "null";
}

}  // namespace

// Absent keys keep their defaults and unknown keys are skipped, while a known key with a wrong
// type discards the whole text.
std::optional<AppSettings> parse_settings_text(std::string_view text, const Platform& platform) {
    auto parsed = parse_strict_json(text);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    AppSettings s;
    for (auto it = parsed->begin(); it != parsed->end(); ++it) {
        const std::string& key = it.key();
        const json& v = it.value();
        if (key == "database_path" || key == "active_project_path") {
            auto text_value = read_optional_text(v);
            if (!text_value) return std::nullopt;
            (key == "database_path" ? s.database_path : s.active_project_path) = std::move(*text_value);
        } else if (key == "recent_projects") {
            if (!v.is_array()) return std::nullopt;
            for (const json& item : v) {
                auto entry = read_entry(item);
                if (!entry) return std::nullopt;
                s.recent_projects.push_back(std::move(*entry));
            }
        } else if (key == "proxy") {
            auto proxy = read_proxy_settings(v);
            if (!proxy) return std::nullopt;
            s.proxy = std::move(proxy).value();
            // A password without the protected form is taken as plain text as it stands.
            if (is_protected_password(s.proxy.password)) {
                // A key from another account or a damaged key cannot open it: the password is
                // lost, the rest stays, and the page is told.
                auto plain = unprotect_password(platform, s.proxy.password);
                // The sealed text must be saved before the next line overwrites it; write_settings
                // needs it to put the same text back.
                if (!plain) s.unreadable_proxy_password = s.proxy.password;
                s.proxy.password = plain.value_or("");
            }
        }
    }
    return s;
}

// Takes the password separately because s.proxy.password holds the plain one, which must not reach
// the file.
std::string settings_to_text(const AppSettings& s, const std::string& stored_password) {
    std::string out = "{\n  \"database_path\": ";
    write_optional(out, s.database_path);
    out += ",\n  \"active_project_path\": ";
    write_optional(out, s.active_project_path);
    out += ",\n  \"recent_projects\": ";
    if (s.recent_projects.empty()) {
        out += "[]";
    } else {
        out += "[\n";
        for (size_t i = 0; i < s.recent_projects.size(); ++i) {
            const RecentProjectEntry& e = s.recent_projects[i];
            out += "    {\n      \"path\": ";
            write_string(out, e.path);
            out += ",\n      \"name\": ";
            write_string(out, e.name);
            out += ",\n      \"lastOpenedAt\": ";
            write_string(out, e.last_opened_at);
            // The comma goes after each entry but the last, because the strict reader refuses a
            // trailing one.
            out += i + 1 < s.recent_projects.size() ? "\n    },\n" : "\n    }\n";
        }
        out += "  ]";
    }
    const ProxySettings& p = s.proxy;
    out += ",\n  \"proxy\": {\n    \"enabled\": ";
    out += p.enabled ? "true" : "false";
    out += ",\n    \"scheme\": ";
    write_string(out, p.scheme);
    out += ",\n    \"host\": ";
    write_string(out, p.host);
    out += ",\n    \"port\": " + std::to_string(p.port);
    out += ",\n    \"username\": ";
    write_string(out, p.username);
    out += ",\n    \"password\": ";
    write_string(out, stored_password);
    out += "\n  }\n}";
    return out;
}

AppSettings load_settings(const Platform& platform) {
    auto text = read_whole_file(settings_file_path(platform));
    if (!text) return AppSettings{};
    return parse_settings_text(*text, platform).value_or(AppSettings{});
}

namespace {

// The save itself; the caller holds the lock.
Status write_settings(const Platform& platform, const std::string& path, const AppSettings& settings) {
    std::string stored_password;
    // A plain password wins over the unreadable text. Without one, the unreadable text goes back
    // unchanged. If sealing fails, the function returns before the settings file is touched.
    if (!settings.proxy.password.empty()) {
        auto protected_form = protect_password(platform, settings.proxy.password);
        if (!protected_form) return protected_form.error();
        stored_password = std::move(protected_form).value();
    } else if (settings.unreadable_proxy_password) {
        stored_password = *settings.unreadable_proxy_password;
    }
    const std::string text = settings_to_text(settings, stored_password);

    // Keep a file the reader could not use, so what the user wrote there is not lost.
    std::error_code exists_ec;
    if (std::filesystem::is_regular_file(path, exists_ec)) {
        auto old = read_whole_file(path);
        // The old text is parsed only to see whether the reader accepts it. A password that cannot
        // be opened does not make it unusable, so such a file is simply replaced. The move must
        // come before the atomic write, which takes over this path; if it fails, nothing is
        // written.
        if (!old || !parse_settings_text(*old, platform)) {
            if (auto moved = move_aside_as_bad(path, platform.now_ms()); !moved) return moved.error();
        }
    }
    return write_file_atomic(path, text);
}

}  // namespace

Status save_settings(const Platform& platform, const AppSettings& settings) {
    // A whole record replaces what is stored; the lock keeps it from landing inside another
    // instance's change.
    auto saved = update_settings(platform, [&](AppSettings& stored) {
        // This also replaces unreadable_proxy_password, so a caller with a freshly built record
        // drops the sealed text; starting from load_settings keeps it.
        stored = settings;
        return true;
    });
    if (!saved) return saved.error();
    return ok_status();
}

Result<AppSettings> update_settings(const Platform& platform, const SettingsChange& change) {
    if (auto made = make_app_data_dir(platform); !made) return made.error();
    const std::string path = settings_file_path(platform);
    // load_settings runs inside the lock, so change sees the latest saved state and not one the
    // caller read earlier.
    return update_under_lock<AppSettings>(
        path, [&] { return load_settings(platform); }, change,
        [&](const AppSettings& settings) { return write_settings(platform, path, settings); });
}

}  // namespace tobrisk
