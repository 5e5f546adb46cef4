/*
 * Serves the settings commands: recent projects, the active project, the database folder and the
 * proxy. Each change goes through update_settings, and changes to the database folder or proxy
 * answer with a freshly built payload of the whole state. Paths are normalised before they are
 * stored, so that entries can be compared as text. Project lists come from a registry when one is
 * set, and otherwise straight from the settings file.
 */
#include "settings/settings.h"
#include <filesystem>
#include <utility>

#include "common/platform.h"
#include "common/utf8.h"
#include "db/db.h"

namespace tobrisk {
namespace {

// Borrowed, not owned: whoever sets a registry must keep it alive until it is replaced. Null is a
// valid state and means that stored lists are used.
ProjectRegistry* g_registry = nullptr;

nlohmann::json recent_to_payload(const std::vector<RecentProjectEntry>& list) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& e : list) {
        out.push_back({{"lastOpenedAt", e.last_opened_at}, {"name", e.name}, {"path", e.path}});
    }
    return out;
}

// Re-inserting through the default (sorted) object type orders every nested key by bytes.
nlohmann::json sorted(const nlohmann::json& v) {
    if (v.is_object()) {
        nlohmann::json out = nlohmann::json::object();
        for (auto it = v.begin(); it != v.end(); ++it) out[it.key()] = sorted(it.value());
        return out;
    }
    if (v.is_array()) {
        nlohmann::json out = nlohmann::json::array();
        for (const auto& item : v) out.push_back(sorted(item));
        return out;
    }
    return v;
}

}  // namespace

// Hands back the previous registry, so a caller can put it back afterwards.
ProjectRegistry* set_project_registry(ProjectRegistry* registry) { return std::exchange(g_registry, registry); }

nlohmann::ordered_json recent_entry_to_json(const RecentProjectEntry& e) {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["path"] = e.path;
    j["name"] = e.name;
    j["lastOpenedAt"] = e.last_opened_at;
    return j;
}

std::vector<RecentProjectEntry> load_recent_projects(const Platform& platform) {
    return load_settings(platform).recent_projects;
}

// The stored text is normalised again on reading, since a file that has appeared or a changed link
// can alter its real path. A blank one counts as no active project.
std::optional<std::string> load_active_project_path(const Platform& platform) {
    auto stored = load_settings(platform).active_project_path;
    if (!stored) return std::nullopt;
    std::string normal = normalize_project_path(*stored);
    if (normal.empty()) return std::nullopt;
    return normal;
}

nlohmann::json build_settings_payload(const Platform& platform, const std::optional<std::string>& message) {
    const std::string database_folder = utf8_lossy(database_dir(platform));
    const std::string data_folder = utf8_lossy(app_data_dir(platform));
    const AppSettings settings = load_settings(platform);

    std::vector<RecentProjectEntry> recent;
    std::optional<std::string> active;
    nlohmann::json workspace = nlohmann::json::array();
    // Empty when there is no registry, which keeps that case apart from a sweep that ran and
    // failed; both take the fallback below.
    std::optional<Result<ProjectSweepResult>> swept;
    if (g_registry) swept.emplace(g_registry->prune_missing_projects(platform));
    // All three lists come from the same sweep result, so they agree with one another.
    if (swept && swept->ok()) {
        recent = swept->value().recent_projects;
        active = swept->value().active_project_path;
        workspace = swept->value().workspace_projects;
    } else {
        // The sweep's failure is not shown: the reply holds the lists as stored.
        recent = load_recent_projects(platform);
        active = load_active_project_path(platform);
        if (g_registry) workspace = g_registry->load_workspace_projects(platform);
    }

    nlohmann::json payload = {
        {"activeProjectPath", active ? nlohmann::json(*active) : nlohmann::json(nullptr)},
        {"databaseFileName", kDatabaseFileName},
        {"databasePath", database_folder},
        {"defaultDatabasePath", data_folder},
        {"proxy", proxy_settings_to_json(settings.proxy)},
        {"recentProjects", recent_to_payload(recent)},
        {"workspaceProjects", sorted(workspace)},
    };
    // These two keys are present only when they apply, unlike activeProjectPath, which is null
    // when there is none.
    if (message) payload["message"] = *message;
    if (settings.unreadable_proxy_password) payload["proxyPasswordUnreadable"] = true;
    return payload;
}

// A missing or blank path clears the setting, which brings back the data folder. Otherwise a
// database file is first reduced to its folder.
Result<nlohmann::json> set_db_path(const Platform& platform, DbState& db, const std::optional<std::string>& path) {
    std::optional<std::string> folder;
    if (path) {
        std::string trimmed(trim_white_space(*path));
        if (!trimmed.empty()) {
            folder = resolve_database_folder(platform, trimmed);
            // A relative folder would follow the working directory of each start; pin it now.
            if (!folder->starts_with('/')) {
                std::error_code ec;
                auto absolute = std::filesystem::absolute(*folder, ec);
                // With the working directory /home/ana, "sub/x.db" becomes "sub" and is stored as
                // "/home/ana/sub". If the absolute form cannot be found, the relative folder is
                // kept.
                if (!ec) folder = absolute.lexically_normal().string();
            }
        }
    }
    auto saved = update_settings(platform, [&](AppSettings& settings) {
        settings.database_path = folder;
        return true;
    });
    if (!saved) return saved.error();
    // This must follow the save, because database_dir reads the folder back from the settings
    // file; run earlier, it would open the old one.
    if (auto switched = switch_database(db, database_dir(platform)); !switched) return switched.error();
    return build_settings_payload(platform, "Database path updated successfully");
}

Result<std::vector<RecentProjectEntry>> touch_recent_project(const Platform& platform, const std::string& path) {
    RecentProjectEntry entry;
    entry.path = normalize_project_path(path);
    entry.name = project_display_name(entry.path);
    entry.last_opened_at = now_unix_millis_text(platform);
    auto saved = update_settings(platform, [&](AppSettings& settings) {
        auto& recent = settings.recent_projects;
        // Removing the project's old entry first makes reopening move it to the front instead of
        // listing it twice.
        std::erase_if(recent, [&](const RecentProjectEntry& e) { return same_project_path(e.path, entry.path); });
        recent.insert(recent.begin(), entry);
        // The newest entry is at the front, so the cut drops the ones opened longest ago.
        if (recent.size() > kMaxRecentProjects) recent.resize(kMaxRecentProjects);
        return true;
    });
    if (!saved) return saved.error();
    return std::move(saved).value().recent_projects;
}

// Returns the normalised path that was stored, which may differ from the one given. A missing or
// blank path clears the active project.
Result<std::optional<std::string>> set_active_project_path(const Platform& platform,
                                                           const std::optional<std::string>& path) {
    std::optional<std::string> value;
    if (path) {
        std::string normal = normalize_project_path(*path);
        if (!normal.empty()) value = std::move(normal);
    }
    auto saved = update_settings(platform, [&](AppSettings& settings) {
        settings.active_project_path = value;
        return true;
    });
    if (!saved) return saved.error();
    return value;
}

Result<nlohmann::json> set_proxy(const Platform& platform, const ProxySettings& proxy) {
    // Only the verdict is used. The record is stored as entered, not in its trimmed form, and a
    // disabled one passes whatever it holds, so switching the proxy off cannot be refused by
    // validation.
    ProxyUrlResult checked = build_proxy_url(proxy);
    if (auto* m = std::get_if<ProxyMessage>(&checked)) return make_error(m->text);
    auto saved = update_settings(platform, [&](AppSettings& settings) {
        settings.proxy = proxy;
        settings.unreadable_proxy_password.reset();  // the user has just stored the password they want
        return true;
    });
    if (!saved) return saved.error();
    return build_settings_payload(platform, "Proxy settings saved");
}

}  // namespace tobrisk
