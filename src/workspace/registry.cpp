/*
 * Keeps the list of known projects in one JSON file and answers every change with the resulting
 * list. Reading is all or nothing: one bad entry makes the whole file unusable, which loads as an
 * empty list. Changes go through update_workspace_index, which makes the data folder, then reads,
 * changes and writes under the file's lock, so a change must work on the list it is handed and not
 * on one loaded earlier. Before a write, an unusable file is moved aside. The sweep drops projects
 * whose file is gone from both settings and registry, and a small adapter offers it to settings.
 */
#include "workspace/registry.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "common/atomic_file.h"
#include "common/file_lock.h"
#include "common/os_error.h"
#include "common/platform.h"
#include "common/strict_json.h"
#include "common/unicode_text.h"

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
    // A null is accepted and leaves the field unset, the same as a key that is not there. Another
    // type, such as the number 5 for lastOpenedAt, fails the entry.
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
            // Unlike the optional texts, tags may not be null; leaving the key out is fine and
            // gives an empty list.
            if (!x.is_array()) return std::nullopt;
            for (const Json& t : x) {
                if (!t.is_string()) return std::nullopt;
                e.tags.push_back(t.get<std::string>());
            }
        }
    }
    // Both keys must be present, though their texts may be empty. The caller gives up the whole
    // file when one entry fails here.
    if (!has_path || !has_name) return std::nullopt;
    return e;
}

// The file's list, or nothing when it cannot be used; `missing` tells a missing file apart.
std::optional<WorkspaceIndex> read_index_file(const std::string& path, bool& missing) {
    missing = false;
    auto text = read_whole_file(path);
    if (!text) {
        // Only ENOENT counts as missing. A file that is there but could not be read leaves
        // `missing` false, so write_index moves it aside instead of replacing it.
        struct stat st{};
        missing = ::stat(path.c_str(), &st) != 0 && errno == ENOENT;
        return std::nullopt;
    }
    auto value = parse_strict_json(*text);
    if (!value || !value->is_object()) return std::nullopt;
    WorkspaceIndex entries;
    // An object without "projects" is a usable, empty list, so it is not moved aside at the next
    // save.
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

// An unset text becomes null rather than a dropped key, so every written entry has the same keys.
OrderedJson optional_json(const std::optional<std::string>& v) {
    return v ? OrderedJson(*v) : OrderedJson(nullptr);
}

// Reads an order key: at most one leading "+", then decimal digits, within 128 bits; else 0.
unsigned __int128 order_number(const std::optional<std::string>& text) {
    if (!text || text->empty()) return 0;
    std::string_view s = *text;
    // "+12" reads as 12. A lone "+" leaves nothing and gives 0, and a second "+" fails the digit
    // test below.
    if (s[0] == '+') s.remove_prefix(1);
    if (s.empty()) return 0;
    unsigned __int128 n = 0;
    const unsigned __int128 max = ~static_cast<unsigned __int128>(0);
    for (char c : s) {
        if (c < '0' || c > '9') return 0;
        unsigned d = static_cast<unsigned>(c - '0');
        // Tests for overflow before multiplying, because unsigned arithmetic would wrap silently.
        // In 8 bits, with max 255 and n = 25, the digit 5 passes since (255 - 5) / 10 is 25, while
        // 6 is refused since (255 - 6) / 10 is 24.
        if (n > (max - d) / 10) return 0;
        n = n * 10 + d;
    }
    return n;
}

// A save time wins whenever it is set, even when it does not parse: saved "x1" with opened "5000"
// gives 0, not 5000.
unsigned __int128 order_key(const WorkspaceProjectEntry& e) {
    if (e.last_saved_at) return order_number(e.last_saved_at);
    return order_number(e.last_opened_at);
}

// Blank text counts as no text: " idf " becomes "idf" and "   " becomes unset, so the file holds
// null instead of an empty string.
std::optional<std::string> clean_optional(const std::optional<std::string>& v) {
    if (!v) return std::nullopt;
    std::string t = trim_white_space(*v);
    if (t.empty()) return std::nullopt;
    return t;
}

// Drops blank tags but keeps order and duplicates.
std::vector<std::string> clean_tags(const std::vector<std::string>& tags) {
    std::vector<std::string> out;
    for (const auto& t : tags) {
        std::string c = trim_white_space(t);
        if (!c.empty()) out.push_back(std::move(c));
    }
    return out;
}

// Answers the first match, or end(). Paths are compared with same_project_path, not as plain text.
// The reader accepts a file with two entries for one path; an update then changes only the first
// of them.
WorkspaceIndex::iterator find_entry(WorkspaceIndex& entries, const std::string& key) {
    return std::find_if(entries.begin(), entries.end(),
                        [&](const WorkspaceProjectEntry& e) { return same_project_path(e.path, key); });
}

// Expects a normalized, non-empty key. The times stay unset, so the entry's order key is 0 until a
// touch sets one.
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

// Drops the difference between missing and unusable. write_index therefore reads the file again to
// find out whether there is something to keep.
WorkspaceIndex load_workspace_index(const Platform& platform) {
    bool missing = false;
    auto entries = read_index_file(workspace_index_path(platform), missing);
    return entries ? std::move(*entries) : WorkspaceIndex{};
}

// The ordered JSON type keeps the keys in the order they are set here, so moving a line changes
// the text of the file.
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

namespace {

// The save itself; the caller holds the lock.
Status write_index(const Platform& platform, const std::string& path, const WorkspaceIndex& entries) {
    // This second read is needed because the list passed in no longer tells whether the file was
    // usable. A missing file has nothing to keep and goes straight to the write.
    bool missing = false;
    if (!read_index_file(path, missing) && !missing) {
        // Keep what could not be read instead of overwriting it with what we could, and write
        // nothing when it cannot be moved.
        if (auto moved = move_aside_as_bad(path, platform.now_ms()); !moved) return moved.error();
    }
    return write_file_atomic(path, serialize_workspace_index(entries));
}

}  // namespace

// Goes through update_workspace_index to get the folder, the lock and the keeping aside. The list
// read there is thrown away, so entries stored by others in the meantime are replaced, not merged.
Status save_workspace_index(const Platform& platform, const WorkspaceIndex& entries) {
    auto saved = update_workspace_index(platform, [&](WorkspaceIndex& stored) {
        stored = entries;
        return true;
    });
    if (!saved) return saved.error();
    return ok_status();
}

Result<WorkspaceIndex> update_workspace_index(const Platform& platform, const WorkspaceIndexChange& change) {
    // When the folder cannot be made, its error is the answer and `change` does not run.
    if (auto made = make_app_data_dir(platform); !made) return made.error();
    const std::string path = workspace_index_path(platform);
    // The save step calls write_index, not save_workspace_index, which would come back into this
    // function.
    return update_under_lock<WorkspaceIndex>(
        path, [&] { return load_workspace_index(platform); }, change,
        [&](const WorkspaceIndex& entries) { return write_index(platform, path, entries); });
}

// Equal keys keep their order, so entries without a usable time gather at the end in the order
// they had.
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
    // The same decimal text that order_number reads back when sorting.
    const std::string now = now_unix_millis_text(platform);
    return update_workspace_index(platform, [&](WorkspaceIndex& entries) {
        auto it = find_entry(entries, key);
        WorkspaceProjectEntry* entry;
        if (it != entries.end()) {
            entry = &*it;
            // Derived from the path again, so a name edited in the file lasts only until the next
            // touch. The stored path is left as it is.
            entry->name = project_display_name(key);
        } else {
            // Adding can move the vector's elements, so the pointer is taken afterwards.
            entries.push_back(new_entry(key));
            entry = &entries.back();
        }
        (reason == WorkspaceProjectTouchReason::Opened ? entry->last_opened_at : entry->last_saved_at) = now;
        // The time has to be set before this: sorting needs it, and afterwards `entry` may point
        // at another project's entry.
        sort_workspace_entries(entries);
        // Cutting after the sort drops the smallest keys. Only a touch applies the limit; the
        // metadata and source format updates append at the end without sorting or cutting.
        if (entries.size() > kWorkspaceEntryLimit) entries.resize(kWorkspaceEntryLimit);
        return true;
    });
}

// Removes every entry for the path, not just the first. A path that is not listed is no error: the
// list is saved and answered all the same. The active project is cleared too if it is the removed
// one.
Result<WorkspaceIndex> remove_workspace_project(const Platform& platform, const std::string& path) {
    const std::string key = normalize_project_path(path);
    auto entries = update_workspace_index(platform, [&](WorkspaceIndex& list) {
        std::erase_if(list, [&](const WorkspaceProjectEntry& e) { return same_project_path(e.path, key); });
        return true;
    });
    if (!entries) return entries;
    // Each file under its own lock, one after the other: holding both could deadlock.
    auto settings = update_settings(platform, [&](AppSettings& s) {
        if (!s.active_project_path || !same_project_path(*s.active_project_path, key)) return false;
        s.active_project_path.reset();
        return true;
    });
    // The registry is already saved here, so this error means that only the settings step failed.
    if (!settings) return settings.error();
    return entries;
}

// Replaces all three fields together: an unset or blank text clears the old one, and an empty list
// clears the tags. A path not yet listed is added without checking that its file exists.
Result<WorkspaceIndex> update_workspace_project_metadata(const Platform& platform, const std::string& path,
                                                         const std::optional<std::string>& source_format,
                                                         const std::optional<std::string>& notes,
                                                         const std::vector<std::string>& tags) {
    const std::string key = normalize_project_path(path);
    if (key.empty()) return empty_path_error();
    return update_workspace_index(platform, [&](WorkspaceIndex& entries) {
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
        return true;
    });
}

// Changes the source format alone, keeping notes and tags, and clears it when the text is unset or
// blank.
Result<WorkspaceIndex> update_workspace_project_source_format(const Platform& platform, const std::string& path,
                                                              const std::optional<std::string>& source_format) {
    const std::string key = normalize_project_path(path);
    if (key.empty()) return empty_path_error();
    return update_workspace_index(platform, [&](WorkspaceIndex& entries) {
        auto it = find_entry(entries, key);
        if (it != entries.end()) {
            it->source_format = clean_optional(source_format);
        } else {
            WorkspaceProjectEntry e = new_entry(key);
            e.source_format = clean_optional(source_format);
            entries.push_back(std::move(e));
        }
        return true;
    });
}

namespace {

// True for a regular file, or a link to one, since stat follows links. Any failure of stat counts
// as gone, and so does a path that normalizes to nothing.
bool project_file_exists(const std::string& stored) {
    const std::string key = normalize_project_path(stored);
    struct stat st{};
    return !key.empty() && ::stat(key.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

namespace {

// Answers whether something was dropped. It serves twice: on a copy, to see whether a write is
// needed, and as the change run by update_settings.
bool prune_settings(AppSettings& s) {
    const size_t before = s.recent_projects.size();
    std::erase_if(s.recent_projects, [](const auto& r) { return !project_file_exists(r.path); });
    bool changed = s.recent_projects.size() != before;
    if (s.active_project_path && !project_file_exists(*s.active_project_path)) {
        s.active_project_path.reset();
        changed = true;
    }
    return changed;
}

// The registry's counterpart of prune_settings, used in the same two ways.
bool prune_index(WorkspaceIndex& entries) {
    return std::erase_if(entries, [](const WorkspaceProjectEntry& e) { return !project_file_exists(e.path); }) > 0;
}

}  // namespace

Result<PrunedProjects> prune_missing_projects(const Platform& platform) {
    // Every settings reply sweeps: look without the locks first, and lock (and read again) only
    // a file that has something to drop.
    PrunedProjects out{load_settings(platform), load_workspace_index(platform)};
    // The trial runs on a copy, so when nothing is gone `out` still holds the list as loaded.
    // Otherwise the pruning runs again on what is stored by then, and that result replaces the
    // loaded one.
    if (AppSettings seen = out.settings; prune_settings(seen)) {
        auto settings = update_settings(platform, prune_settings);
        if (!settings) return settings.error();
        out.settings = std::move(settings).value();
    }
    // Starts only after the settings update has returned, so the two locks are not held together.
    // If that update failed, the registry is left unswept.
    if (WorkspaceIndex seen = out.entries; prune_index(seen)) {
        auto entries = update_workspace_index(platform, prune_index);
        if (!entries) return entries.error();
        out.entries = std::move(entries).value();
    }
    return out;
}

namespace {

// Lets settings sweep and list the projects through the ProjectRegistry interface, without knowing
// the registry's own types. It has no fields; each call works from the files.
class WorkspaceRegistryFile final : public ProjectRegistry {
public:
    Result<ProjectSweepResult> prune_missing_projects(const Platform& platform) override {
        // The qualification is needed: the method has the same name and hides the free function,
        // so a plain call would call itself.
        auto pruned = tobrisk::prune_missing_projects(platform);
        if (!pruned) return pruned.error();
        // Plain nlohmann::json sorts object keys by name, so the key order set in
        // workspace_entry_json ends here.
        return ProjectSweepResult{pruned->settings.recent_projects, pruned->settings.active_project_path,
                                  nlohmann::json(workspace_index_json(pruned->entries))};
    }
    nlohmann::json load_workspace_projects(const Platform& platform) override {
        return nlohmann::json(workspace_index_json(load_workspace_index(platform)));
    }
};

}  // namespace

ProjectRegistry& workspace_project_registry() {
    // Built on the first call and kept until the program ends, so a caller may hold on to the
    // reference.
    static WorkspaceRegistryFile registry;
    return registry;
}

}  // namespace tobrisk
