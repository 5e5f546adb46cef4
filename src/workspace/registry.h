// The registry of known project files, workspace.projects.json in the data folder.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/command.h"
#include "common/result.h"
#include "settings/settings.h"

namespace tobrisk {

class Platform;

struct WorkspaceProjectEntry {
    std::string path;
    std::string name;
    std::optional<std::string> last_opened_at;
    std::optional<std::string> last_saved_at;
    std::optional<std::string> source_format;
    std::optional<std::string> notes;
    std::vector<std::string> tags;
};

enum class WorkspaceProjectTouchReason { Opened, Saved };

using WorkspaceIndex = std::vector<WorkspaceProjectEntry>;

/// The data folder joined with "workspace.projects.json".
std::string workspace_index_path(const Platform& platform);
/// The stored list; an empty list when the file is missing or unusable in any way.
WorkspaceIndex load_workspace_index(const Platform& platform);
/// Writes the whole file (through a temporary file) under the file's lock. An unusable file that
/// would be replaced is first kept aside as "workspace.projects.json.bad-<unix ms>".
Status save_workspace_index(const Platform& platform, const WorkspaceIndex& entries);

/// One change of the list: under the file's lock, reads the list as it is now, applies `change`
/// and saves it, so entries another instance saved meanwhile are kept. `change` answers false to
/// leave the file as it is. Answers the list as saved (or as read, when nothing was saved).
using WorkspaceIndexChange = std::function<bool(WorkspaceIndex&)>;
Result<WorkspaceIndex> update_workspace_index(const Platform& platform, const WorkspaceIndexChange& change);

/// The registry file's text for a list: two-space indent, all seven keys, no final line break.
std::string serialize_workspace_index(const WorkspaceIndex& entries);
/// One entry as sent to the pages.
nlohmann::ordered_json workspace_entry_json(const WorkspaceProjectEntry& entry);
nlohmann::ordered_json workspace_index_json(const WorkspaceIndex& entries);

/// Stable, larger order key first (lastSavedAt, else lastOpenedAt, as unsigned 128-bit numbers).
void sort_workspace_entries(WorkspaceIndex& entries);

Result<WorkspaceIndex> touch_workspace_project(const Platform& platform, const std::string& path,
                                               WorkspaceProjectTouchReason reason);
Result<WorkspaceIndex> remove_workspace_project(const Platform& platform, const std::string& path);
Result<WorkspaceIndex> update_workspace_project_metadata(const Platform& platform, const std::string& path,
                                                         const std::optional<std::string>& source_format,
                                                         const std::optional<std::string>& notes,
                                                         const std::vector<std::string>& tags);
Result<WorkspaceIndex> update_workspace_project_source_format(const Platform& platform, const std::string& path,
                                                              const std::optional<std::string>& source_format);

/// Drops recent projects and registry entries whose file is gone (a folder counts as gone) and
/// clears a missing active project; writes a file only when it dropped something from it.
struct PrunedProjects {
    AppSettings settings;
    WorkspaceIndex entries;
};
Result<PrunedProjects> prune_missing_projects(const Platform& platform);

inline constexpr size_t kWorkspaceEntryLimit = 200;

/// The registry kept in workspace.projects.json, as settings takes it (set_project_registry).
ProjectRegistry& workspace_project_registry();

/// The workspace family's command rows.
std::vector<CommandRow> workspace_command_rows();

}  // namespace tobrisk
