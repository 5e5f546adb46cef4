#include "workspace/registry.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "common/atomic_file.h"
#include "common/os_error.h"
#include "common/platform.h"
#include "common/strict_json.h"
#include "common/unicode_text.h"
#include "settings/paths.h"

namespace tobrisk {
namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

constexpr const char* kIndexFileName = "workspace.projects.json";

// One entry as the reader accepts it: the known keys with their types; other keys skipped.
std::optional<WorkspaceProjectEntry> read_entry(const Json& v) {
    if (!v.is_object()) return std::nullopt;
    WorkspaceProjectEntry e;
    bool has_path = false, has_name = false;
    auto optional_text = [](const Json& x, std::optional<std::string>& out) {
        if (x.is_null()) return true;
        if (!x.is_string()) return false;
        out = x.get<std::string>();
        return true;
    };
    for (auto it = v.begin(); it != v.end(); ++it) {
        const std::string& key = it.key();
        const Json& x = it.value();
        if (key == "path") {
            if (!x.is_string()) return std::nullopt;
            e.path = x.get<std::string>();
            has_path = true;
        } else if (key == "name") {
            if (!x.is_string()) return std::nullopt;
            e.name = x.get<std::string>();
            has_name = true;
        } else if (key == "lastOpenedAt") {
            if (!optional_text(x, e.last_opened_at)) return std::nullopt;
        } else if (key == "lastSavedAt") {
            if (!optional_text(x, e.last_saved_at)) return std::nullopt;
        } else if (key == "sourceFormat") {
            if (!optional_text(x, e.source_format)) return std::nullopt;
        } else if (key == "notes") {
            if (!optional_text(x, e.notes)) return std::nullopt;
        } else if (key == "tags") {
            if (!x.is_array()) return std::nullopt;
            for (const Json& t : x) {
                if (!t.is_string()) return std::nullopt;
                e.tags.push_back(t.get<std::string>());
            }
        }
    }
    if (!has_path || !has_name) return std::nullopt;
    return e;
}

// The file's list, or nothing when it cannot be used; `missing` tells a missing file apart.
std::optional<WorkspaceIndex> read_index_file(const std::string& path, bool& missing) {
    missing = false;
    auto text = read_whole_file(path);
    if (!text) {
        struct stat st{};
        missing = ::stat(path.c_str(), &st) != 0 && errno == ENOENT;
        return std::nullopt;
    }
    auto value = parse_strict_json(*text);
    if (!value || !value->is_object()) return std::nullopt;
    WorkspaceIndex entries;
    if (auto it = value->find("projects"); it != value->end()) {
        if (!it->is_array()) return std::nullopt;
        for (const Json& item : *it) {
            auto e = read_entry(item);
            if (!e) return std::nullopt;
            entries.push_back(std::move(*e));
        }
    }
    return entries;
}

OrderedJson optional_json(const std::optional<std::string>& v) {
    return v ? OrderedJson(*v) : OrderedJson(nullptr);
}

// Reads an order key: at most one leading "+", then decimal digits, within 128 bits; else 0.
unsigned __int128 order_number(const std::optional<std::string>& text) {
    if (!text || text->empty()) return 0;
    std::string_view s = *text;
    if (s[0] == '+') s.remove_prefix(1);
    if (s.empty()) return 0;
    unsigned __int128 n = 0;
    const unsigned __int128 max = ~static_cast<unsigned __int128>(0);
    for (char c : s) {
        if (c < '0' || c > '9') return 0;
        unsigned d = static_cast<unsigned>(c - '0');
        if (n > (max - d) / 10) return 0;
        n = n * 10 + d;
    }
    return n;
}

unsigned __int128 order_key(const WorkspaceProjectEntry& e) {
    if (e.last_saved_at) return order_number(e.last_saved_at);
    return order_number(e.last_opened_at);
}

std::optional<std::string> clean_optional(const std::optional<std::string>& v) {
    if (!v) return std::nullopt;
    std::string t = trim_white_space(*v);
    if (t.empty()) return std::nullopt;
    return t;
}

std::vector<std::string> clean_tags(const std::vector<std::string>& tags) {
    std::vector<std::string> out;
    for (const auto& t : tags) {
        std::string c = trim_white_space(t);
        if (!c.empty()) out.push_back(std::move(c));
    }
    return out;
}

WorkspaceIndex::iterator find_entry(WorkspaceIndex& entries, const std::string& key) {
    return std::find_if(entries.begin(), entries.end(),
                        [&](const WorkspaceProjectEntry& e) { return same_project_path(e.path, key); });
}

WorkspaceProjectEntry new_entry(const std::string& key) {
    WorkspaceProjectEntry e;
    e.path = key;
    e.name = project_display_name(key);
    return e;
}

Error empty_path_error() { return make_error("Project path cannot be empty"); }

}  // namespace

std::string workspace_index_path(const Platform& platform) {
    return app_data_dir(platform) + "/" + kIndexFileName;
}

WorkspaceIndex load_workspace_index(const Platform& platform) {
    bool missing = false;
    auto entries = read_index_file(workspace_index_path(platform), missing);
    return entries ? std::move(*entries) : WorkspaceIndex{};
}

OrderedJson workspace_entry_json(const WorkspaceProjectEntry& e) {
    OrderedJson o = OrderedJson::object();
    o["path"] = e.path;
    o["name"] = e.name;
    o["lastOpenedAt"] = optional_json(e.last_opened_at);
    o["lastSavedAt"] = optional_json(e.last_saved_at);
    o["sourceFormat"] = optional_json(e.source_format);
    o["notes"] = optional_json(e.notes);
    o["tags"] = e.tags;
    return o;
}

OrderedJson workspace_index_json(const WorkspaceIndex& entries) {
    OrderedJson list = OrderedJson::array();
    for (const auto& e : entries) list.push_back(workspace_entry_json(e));
    return list;
}

std::string serialize_workspace_index(const WorkspaceIndex& entries) {
    OrderedJson doc = OrderedJson::object();
    doc["projects"] = workspace_index_json(entries);
    // Invalid UTF-8 cannot reach here (every text came in as JSON or a checked path); replace
    // rather than throw all the same.
    return doc.dump(2, ' ', false, OrderedJson::error_handler_t::replace);
}

Status save_workspace_index(const Platform& platform, const WorkspaceIndex& entries) {
    const std::string dir = app_data_dir(platform);
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return make_error(os_error_text(ec));
    const std::string path = workspace_index_path(platform);
    bool missing = false;
    if (!read_index_file(path, missing) && !missing) {
        // Keep what could not be read instead of overwriting it with what we could, and write
        // nothing when it cannot be moved.
        if (auto moved = move_aside_as_bad(path, platform.now_ms()); !moved) return moved.error();
    }
    return write_file_atomic(path, serialize_workspace_index(entries));
}

void sort_workspace_entries(WorkspaceIndex& entries) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const WorkspaceProjectEntry& a, const WorkspaceProjectEntry& b) {
                         return order_key(a) > order_key(b);
                     });
}

Result<WorkspaceIndex> touch_workspace_project(const Platform& platform, const std::string& path,
                                               WorkspaceProjectTouchReason reason) {
    const std::string key = normalize_project_path(path);
    if (key.empty()) return empty_path_error();
    WorkspaceIndex entries = load_workspace_index(platform);
    const std::string now = now_unix_millis_text(platform);
    auto it = find_entry(entries, key);
    WorkspaceProjectEntry* entry;
    if (it != entries.end()) {
        entry = &*it;
        entry->name = project_display_name(key);
    } else {
        entries.push_back(new_entry(key));
        entry = &entries.back();
    }
    (reason == WorkspaceProjectTouchReason::Opened ? entry->last_opened_at : entry->last_saved_at) = now;
    sort_workspace_entries(entries);
    if (entries.size() > kWorkspaceEntryLimit) entries.resize(kWorkspaceEntryLimit);
    if (auto s = save_workspace_index(platform, entries); !s) return s.error();
    return entries;
}

Result<WorkspaceIndex> remove_workspace_project(const Platform& platform, const std::string& path) {
    const std::string key = normalize_project_path(path);
    WorkspaceIndex entries = load_workspace_index(platform);
    std::erase_if(entries, [&](const WorkspaceProjectEntry& e) { return same_project_path(e.path, key); });
    if (auto s = save_workspace_index(platform, entries); !s) return s.error();
    AppSettings settings = load_settings(platform);
    if (settings.active_project_path && same_project_path(*settings.active_project_path, key)) {
        settings.active_project_path.reset();
        if (auto s = save_settings(platform, settings); !s) return s.error();
    }
    return entries;
}

Result<WorkspaceIndex> update_workspace_project_metadata(const Platform& platform, const std::string& path,
                                                         const std::optional<std::string>& source_format,
                                                         const std::optional<std::string>& notes,
                                                         const std::vector<std::string>& tags) {
    const std::string key = normalize_project_path(path);
    if (key.empty()) return empty_path_error();
    WorkspaceIndex entries = load_workspace_index(platform);
    auto it = find_entry(entries, key);
    WorkspaceProjectEntry* entry;
    if (it != entries.end()) {
        entry = &*it;
    } else {
        entries.push_back(new_entry(key));
        entry = &entries.back();
    }
    entry->source_format = clean_optional(source_format);
    entry->notes = clean_optional(notes);
    entry->tags = clean_tags(tags);
    if (auto s = save_workspace_index(platform, entries); !s) return s.error();
    return entries;
}

Result<WorkspaceIndex> update_workspace_project_source_format(const Platform& platform, const std::string& path,
                                                              const std::optional<std::string>& source_format) {
    const std::string key = normalize_project_path(path);
    if (key.empty()) return empty_path_error();
    WorkspaceIndex entries = load_workspace_index(platform);
    auto it = find_entry(entries, key);
    if (it != entries.end()) {
        it->source_format = clean_optional(source_format);
    } else {
        WorkspaceProjectEntry e = new_entry(key);
        e.source_format = clean_optional(source_format);
        entries.push_back(std::move(e));
    }
    if (auto s = save_workspace_index(platform, entries); !s) return s.error();
    return entries;
}

namespace {

bool project_file_exists(const std::string& stored) {
    const std::string key = normalize_project_path(stored);
    struct stat st{};
    return !key.empty() && ::stat(key.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

Result<PrunedProjects> prune_missing_projects(const Platform& platform) {
    PrunedProjects out{load_settings(platform), load_workspace_index(platform)};
    const size_t recent_before = out.settings.recent_projects.size();
    std::erase_if(out.settings.recent_projects, [](const auto& r) { return !project_file_exists(r.path); });
    const size_t registry_before = out.entries.size();
    std::erase_if(out.entries, [](const WorkspaceProjectEntry& e) { return !project_file_exists(e.path); });
    bool active_cleared = false;
    if (out.settings.active_project_path && !project_file_exists(*out.settings.active_project_path)) {
        out.settings.active_project_path.reset();
        active_cleared = true;
    }
    if (active_cleared || out.settings.recent_projects.size() != recent_before) {
        if (auto s = save_settings(platform, out.settings); !s) return s.error();
    }
    if (out.entries.size() != registry_before) {
        if (auto s = save_workspace_index(platform, out.entries); !s) return s.error();
    }
    return out;
}

namespace {

class WorkspaceRegistryFile final : public ProjectRegistry {
public:
    Result<ProjectSweepResult> prune_missing_projects(const Platform& platform) override {
        auto pruned = tobrisk::prune_missing_projects(platform);
        if (!pruned) return pruned.error();
        return ProjectSweepResult{pruned->settings.recent_projects, pruned->settings.active_project_path,
                                  nlohmann::json(workspace_index_json(pruned->entries))};
    }
    nlohmann::json load_workspace_projects(const Platform& platform) override {
        return nlohmann::json(workspace_index_json(load_workspace_index(platform)));
    }
};

}  // namespace

ProjectRegistry& workspace_project_registry() {
    static WorkspaceRegistryFile registry;
    return registry;
}

}  // namespace tobrisk
