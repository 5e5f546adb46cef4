// An advisory lock that makes a load, change and save of a shared file one step, so two
// instances of the program on one profile never save over each other's change.
#pragma once

#include <string>

#include "common/result.h"

namespace tobrisk {

/// Holds an exclusive `flock` on the lock file of a data file until it is destroyed. The lock
/// is taken on a separate, stable file ("<path>.lock"), because the atomic replace of the data
/// file gives it a new inode at every save. A lock belongs to its open file description: two
/// threads of one process that each take one exclude each other too, and taking a second lock
/// on the same file while holding the first waits for ever.
class FileLock {
public:
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();

private:
    friend Result<FileLock> lock_for_update(const std::string& path);
    explicit FileLock(int fd) : m_fd(fd) {}
    int m_fd = -1;
};

/// The lock file that guards `path`.
std::string lock_file_path(const std::string& path);

/// Waits until no other holder has the lock of `path` and takes it, creating the lock file
/// (never following a link) in `path`'s folder, which must exist. Fails with the operating
/// system's error text.
Result<FileLock> lock_for_update(const std::string& path);

/// One load, change and save of the record kept in `path`, under its lock: `load()` reads the
/// record as the file holds it now, `change(record)` answers whether to save, and
/// `save(record)` writes it (a Status). Answers the record as saved, or as read when `change`
/// answered false.
template <class Record, class Load, class Change, class Save>
Result<Record> update_under_lock(const std::string& path, Load&& load, Change&& change, Save&& save) {
    auto lock = lock_for_update(path);
    if (!lock) return lock.error();
    Record record = load();
    if (!change(record)) return record;
    if (auto saved = save(record); !saved) return saved.error();
    return record;
}

}  // namespace tobrisk
