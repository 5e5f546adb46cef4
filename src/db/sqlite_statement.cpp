/*
 * Turns SQLite's result codes into results that carry the database's own message, for whole
 * scripts and for single prepared statements.
 */
#include "db/sqlite_statement.h"

namespace tobrisk {

std::string sqlite_message(sqlite3* db) {
    const char* msg = sqlite3_errmsg(db);
    return msg ? msg : "unknown database error";
}

Status exec_sql(sqlite3* db, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        // Copied before the buffer, which SQLite allocated, is freed below.
        std::string message = err ? err : sqlite_message(db);
        sqlite3_free(err);
        return make_error(std::move(message));
    }
    return ok_status();
}

Result<Statement> Statement::prepare(sqlite3* db, std::string_view sql) {
    sqlite3_stmt* stmt = nullptr;
    // The length is passed along, so the view need not end in a zero byte.
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK) {
        // Read before the finalize, since later calls on the connection can replace its error
        // text.
        std::string message = sqlite_message(db);
        sqlite3_finalize(stmt);
        return make_error(std::move(message));
    }
    return Statement(db, stmt);
}

Result<bool> Statement::step() {
    int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    return make_error(sqlite_message(m_db));
}

Status Statement::run() {
    for (;;) {
        auto r = step();
        if (!r) return r.error();
        if (!*r) return ok_status();
    }
}

}  // namespace tobrisk
