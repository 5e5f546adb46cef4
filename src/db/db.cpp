#include "db/db.h"

#include <sqlite3.h>

#include <filesystem>

#include "common/os_error.h"
#include "db/connection.h"
#include "db/library_schema.h"
#include "db/sqlite_statement.h"

namespace tobrisk {
namespace {

// SQLite's variable limit differs between builds; one fixed value keeps the library's limits
// and messages the same everywhere. The LIKE pattern limit is pinned for the same reason.
constexpr int kVariableLimit = 32766;
constexpr int kLikePatternLimit = 50000;
constexpr int kBusyTimeoutMs = 5000;

Result<SqliteHandle> open_library_file(const std::string& path) {
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(parent, ec);
        if (ec) return make_error(os_error_text(ec));
    }
    // The system's SQLite reads every name that starts with "file:" as a URI whatever the open
    // flags say, so a relative folder such as "file:lib?mode=memory" (from a hand-edited
    // settings file) would open a library in memory and lose every write. "./" keeps it a name.
    const std::string name = path.starts_with('/') ? path : "./" + path;
    sqlite3* raw = nullptr;
    // The connection lock serialises every use, so the connection itself need not lock.
    int rc = sqlite3_open_v2(name.c_str(), &raw,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    SqliteHandle db(raw);
    if (rc != SQLITE_OK) {
        return make_error(raw ? sqlite_message(raw) : std::string(sqlite3_errstr(rc)));
    }
    sqlite3_limit(raw, SQLITE_LIMIT_VARIABLE_NUMBER, kVariableLimit);
    sqlite3_limit(raw, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, kLikePatternLimit);
    // A library on a shared drive may be busy in another process for a moment.
    sqlite3_busy_timeout(raw, kBusyTimeoutMs);
    // No journal-mode pragma: the default rollback journal is the one that works on network
    // shares (write-ahead logging needs shared memory between the processes).
    // One transaction: an open that fails part way (a file of another program, a newer or
    // damaged library) leaves the file exactly as it was instead of half upgraded.
    if (auto s = exec_sql(raw, "BEGIN IMMEDIATE"); !s) return s.error();
    if (auto s = init_library_schema(raw); !s) {
        (void)exec_sql(raw, "ROLLBACK");
        return s.error();
    }
    if (auto s = exec_sql(raw, "COMMIT"); !s) {
        (void)exec_sql(raw, "ROLLBACK");
        return s.error();
    }
    return db;
}

}  // namespace

Result<ConnectionLease> lock_connection(DbState& state) {
    auto held = take_lock(state.connection_mutex, state.connection_poisoned);
    if (!held) return held.error();
    return ConnectionLease(std::move(held).value(), state.connection.get());
}

Status ensure_open(DbState& state) {
    auto conn = take_lock(state.connection_mutex, state.connection_poisoned);
    if (!conn) return conn.error();
    if (state.connection) return ok_status();
    auto path = take_lock(state.path_mutex, state.path_poisoned);
    if (!path) return path.error();
    auto db = open_library_file(state.db_path);
    if (!db) return db.error();
    state.connection = std::move(db).value();
    return ok_status();
}

Status switch_database(DbState& state, const std::string& folder) {
    {
        auto conn = take_lock(state.connection_mutex, state.connection_poisoned);
        if (!conn) return conn.error();
        state.connection.reset();
    }
    {
        auto path = take_lock(state.path_mutex, state.path_poisoned);
        if (!path) return path.error();
        state.db_path = (std::filesystem::path(folder) / "tobrisk.db").string();
    }
    return ensure_open(state);
}

}  // namespace tobrisk
