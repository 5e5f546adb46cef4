// How far a workbook import into the library came, kept in a small file of the data folder, so
// that a page started after the importing page died (its web process killed, the program ended)
// can say that the import was cut short, once.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "common/result.h"

namespace tobrisk {

class Platform;

struct ImportProgress {
    std::string file;  // the workbook's name, as the page shows it
    int64_t done = 0;  // rows of the workbook stored so far
    int64_t total = 0;

    bool operator==(const ImportProgress&) const = default;
};

/// "library-import.json" in the data folder.
std::string import_record_path(const Platform& platform);

/// Keeps `progress` as the import of this process, under the file's lock and through a
/// temporary file; an import whose rows are all done is finished, and its record removed.
/// Fails with the operating system's error text.
Status record_import_progress(const Platform& platform, const ImportProgress& progress);

/// Removes the record (an import that ended with a message of its own). Never fails on a
/// missing file.
Status clear_import_record(const Platform& platform);

/// Whether a process of that id still runs (another instance may still be importing).
using ProcessAlive = std::function<bool(pid_t)>;
bool process_alive(pid_t pid);

/// The record of an import that nothing carries on any more, taken out of the file so that it is
/// told once: one of this process (its page is gone, see the page's own guard) or of a process
/// that has ended. Nothing when there is no record, while the process that wrote it still runs,
/// or when the file cannot be read (it is then removed).
Result<std::optional<ImportProgress>> take_cut_short_import(const Platform& platform,
                                                            const ProcessAlive& alive = process_alive);

}  // namespace tobrisk
