// Settings operations shared by the settings commands and the other subsystems.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/command.h"
#include "common/result.h"
#include "settings/http_client.h"
#include "settings/paths.h"
#include "settings/proxy.h"
#include "settings/settings_file.h"

namespace tobrisk {

class Platform;
struct DbState;

/// What the sweep of missing projects leaves behind.
struct ProjectSweepResult {
    std::vector<RecentProjectEntry> recent_projects;
    std::optional<std::string> active_project_path;
    nlohmann::json workspace_projects = nlohmann::json::array();  // registry entries, in order
};

/// The seam through which the workspace registry takes part in every settings reply. The
/// registry lives above settings; the program installs it at start-up.
class ProjectRegistry {
public:
    virtual ~ProjectRegistry() = default;
    /// Drops recent and registry entries whose file is gone and clears a missing active project,
    /// saving only the files it changed. Fails with a save's error text.
    virtual Result<ProjectSweepResult> prune_missing_projects(const Platform& platform) = 0;
    /// The registry's entries as stored, for when the sweep failed.
    virtual nlohmann::json load_workspace_projects(const Platform& platform) = 0;
};

/// Installs the registry (not owned; it must outlive every command) and answers the one it
/// replaces. With none installed the replies list no registry entries.
ProjectRegistry* set_project_registry(ProjectRegistry* registry);

/// The settings family's command rows.
std::vector<CommandRow> settings_command_rows();

/// The settings reply; keys of every object in ascending order; `message` only when given.
nlohmann::json build_settings_payload(const Platform& platform, const std::optional<std::string>& message);

/// Stores the database folder (a blank or absent path clears it) and switches the library to it.
Result<nlohmann::json> set_db_path(const Platform& platform, DbState& db, const std::optional<std::string>& path);

std::vector<RecentProjectEntry> load_recent_projects(const Platform& platform);
std::optional<std::string> load_active_project_path(const Platform& platform);
Result<std::vector<RecentProjectEntry>> touch_recent_project(const Platform& platform, const std::string& path);
Result<std::optional<std::string>> set_active_project_path(const Platform& platform,
                                                           const std::optional<std::string>& path);

/// Validates and stores the proxy record as received; answers the payload with its message.
Result<nlohmann::json> set_proxy(const Platform& platform, const ProxySettings& proxy);

/// JSON of one recent entry, keys in record order.
nlohmann::ordered_json recent_entry_to_json(const RecentProjectEntry& e);

inline constexpr std::size_t kMaxRecentProjects = 20;

}  // namespace tobrisk
