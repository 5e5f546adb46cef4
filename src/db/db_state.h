// The library handle that start-up makes and every library command receives.
#pragma once

#include <memory>
#include <mutex>
#include <string>

struct sqlite3;

namespace tobrisk {

struct SqliteCloser {
    void operator()(sqlite3* db) const;
};
using SqliteHandle = std::unique_ptr<sqlite3, SqliteCloser>;

/// Start-up fills `db_path` and leaves `connection` empty; the library opens it on first use.
/// Each field has its own lock. A lock whose holder was left by an escaping exception is
/// poisoned for the rest of the run (the `*_poisoned` flags): every later attempt to take it
/// fails with "poisoned lock: another task failed inside". Lock order: connection, then path.
struct DbState {
    explicit DbState(std::string path) : db_path(std::move(path)) {}
    DbState(const DbState&) = delete;
    DbState& operator=(const DbState&) = delete;

    std::mutex connection_mutex;
    SqliteHandle connection;
    bool connection_poisoned = false;

    std::mutex path_mutex;
    std::string db_path;
    bool path_poisoned = false;
};

}  // namespace tobrisk
