// settings.json: its records, the lenient reader and the whole-file writer.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "settings/proxy.h"

namespace tobrisk {

class Platform;

struct RecentProjectEntry {
    std::string path;
    std::string name;
    std::string last_opened_at;  // "lastOpenedAt": Unix milliseconds as decimal text

    bool operator==(const RecentProjectEntry&) const = default;
};

struct AppSettings {
    std::optional<std::string> database_path;
    std::optional<std::string> active_project_path;
    std::vector<RecentProjectEntry> recent_projects;
    ProxySettings proxy;
    /// The stored proxy password when it could not be opened (the key file was damaged or
    /// replaced): kept as it is at every save until the user stores a proxy again, so the
    /// Settings page can say that the password has to be entered again.
    std::optional<std::string> unreadable_proxy_password;

    bool operator==(const AppSettings&) const = default;
};

/// Reads the file's text strictly (one JSON object, no duplicate keys, exact member types);
/// nothing when anything is wrong. `password_reader` turns a stored password into the plain one.
std::optional<AppSettings> parse_settings_text(std::string_view text, const Platform& platform);

/// The whole file's text: two-space indent, keys in record order, no final line feed.
/// `stored_password` is what goes into the proxy's "password" member.
std::string settings_to_text(const AppSettings& settings, const std::string& stored_password);

/// Never fails: a missing or unusable file gives the default settings, silently.
AppSettings load_settings(const Platform& platform);

/// Writes the whole record through a temporary file, creating the data folder first. A file
/// that the reader cannot use is moved aside as "settings.json.bad-<unix ms>" first, so the
/// user's hand edits survive. Holds the file's lock while it writes. Fails with the operating
/// system's error text.
Status save_settings(const Platform& platform, const AppSettings& settings);

/// The change of one or more members: under the file's lock, reads the settings as they are
/// now, applies `change` and saves them, so what another instance saved meanwhile is kept.
/// `change` answers false to leave the file as it is. Answers the settings as saved (or as
/// read, when nothing was saved). Fails with the operating system's error text.
using SettingsChange = std::function<bool(AppSettings&)>;
Result<AppSettings> update_settings(const Platform& platform, const SettingsChange& change);

}  // namespace tobrisk
