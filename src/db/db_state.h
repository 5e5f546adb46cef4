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
/// `connection_poisoned` is set when a command failed while holding the connection lock in a
/// way that leaves the connection in doubt; later commands then refuse to run.
struct DbState {
    explicit DbState(std::string path) : db_path(std::move(path)) {}
    DbState(const DbState&) = delete;
    DbState& operator=(const DbState&) = delete;

    std::mutex connection_mutex;
    SqliteHandle connection;
    bool connection_poisoned = false;

    std::mutex path_mutex;
    std::string db_path;
};

}  // namespace tobrisk
