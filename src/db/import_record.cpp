/*
 * Keeps the progress of one import in a single JSON file and hands it out once nobody carries the
 * import on. Writing, clearing and taking all lock the same path before they change the file. The
 * pid stored beside the progress decides whether a reader may take the record.
 */
#include "db/import_record.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "common/atomic_file.h"
#include "common/file_lock.h"
#include "common/os_error.h"
#include "common/platform.h"

namespace tobrisk {
namespace {

constexpr const char* kImportRecordFile = "library-import.json";

struct StoredRecord {
    ImportProgress progress;
    pid_t pid = 0;
};

// Parses without exceptions: broken text gives a discarded value, which fails the object test like
// any other non-object.
std::optional<StoredRecord> parse_record(const std::string& text) {
    const nlohmann::json v = nlohmann::json::parse(text, nullptr, false);
    if (!v.is_object()) return std::nullopt;
    const auto file = v.find("file");
    const auto done = v.find("done");
    const auto total = v.find("total");
    const auto pid = v.find("pid");
    if (file == v.end() || !file->is_string() || done == v.end() || !done->is_number_integer() ||
        total == v.end() || !total->is_number_integer() || pid == v.end() || !pid->is_number_integer()) {
        return std::nullopt;
    }
    StoredRecord r{{file->get<std::string>(), done->get<int64_t>(), total->get<int64_t>()}, pid->get<pid_t>()};
    // A pid of zero or below would make kill address process groups instead of one process.
    if (r.progress.done < 0 || r.progress.total < r.progress.done || r.pid <= 0) return std::nullopt;
    return r;
}

// A missing file leaves `ec` clear, so removing a record that is already gone succeeds.
Status remove_record_file(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
    if (ec) return make_error(os_error_text(ec));
    return ok_status();
}

}  // namespace

std::string import_record_path(const Platform& platform) {
    return (std::filesystem::path(app_data_dir(platform)) / kImportRecordFile).string();
}

Status record_import_progress(const Platform& platform, const ImportProgress& progress) {
    if (auto made = make_app_data_dir(platform); !made) return made;
    const std::string path = import_record_path(platform);
    auto lock = lock_for_update(path);
    if (!lock) return lock.error();
    // Covers an import of no rows too: 0 of 0 leaves no record.
    if (progress.done >= progress.total) return remove_record_file(path);
    const nlohmann::ordered_json record = {
        {"file", progress.file}, {"done", progress.done}, {"total", progress.total}, {"pid", ::getpid()}};
    // The replace handler swaps invalid UTF-8 in the file name for U+FFFD; the default one would
    // throw.
    return write_file_atomic(path, record.dump(2, ' ', false, nlohmann::json::error_handler_t::replace));
}

Status clear_import_record(const Platform& platform) {
    const std::string path = import_record_path(platform);
    if (!std::filesystem::exists(std::filesystem::path(path).parent_path())) return ok_status();
    auto lock = lock_for_update(path);
    if (!lock) return lock.error();
    return remove_record_file(path);
}

// Signal 0 only tests for the process; EPERM means that it exists but may not be signalled.
bool process_alive(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

Result<std::optional<ImportProgress>> take_cut_short_import(const Platform& platform, const ProcessAlive& alive) {
    const std::string path = import_record_path(platform);
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return std::optional<ImportProgress>{};
    auto lock = lock_for_update(path);
    if (!lock) return lock.error();
    auto text = read_whole_file(path);
    if (!text) {
        // Gone meanwhile (another page took it): nothing to tell.
        if (!std::filesystem::exists(path, ec)) return std::optional<ImportProgress>{};
        return text.error();
    }
    const std::optional<StoredRecord> record = parse_record(*text);
    // A record of this very process is taken without asking `alive`, which would find it running
    // and hold the record back.
    if (record && record->pid != ::getpid() && alive(record->pid)) return std::optional<ImportProgress>{};
    // Removal comes before the answer: if it fails, the caller gets the error and not progress
    // that could be told again. Unreadable records go the same way and count as none.
    if (auto removed = remove_record_file(path); !removed) return removed.error();
    if (!record) return std::optional<ImportProgress>{};
    return std::optional<ImportProgress>(record->progress);
}

}  // namespace tobrisk
