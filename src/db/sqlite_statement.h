// A thin owner of one prepared statement: binding by number or by name, stepping, and the
// database's own message on every failure.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace tobrisk {

/// The connection's current error text, as the database words it.
std::string sqlite_message(sqlite3* db);

/// Runs one or more statements that answer no rows.
Status exec_sql(sqlite3* db, const char* sql);

class Statement {
public:
    static Result<Statement> prepare(sqlite3* db, std::string_view sql);

    Statement(Statement&& other) noexcept : m_db(other.m_db), m_stmt(other.m_stmt) { other.m_stmt = nullptr; }
    Statement& operator=(Statement&&) = delete;
    Statement(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(m_stmt); }

    // Binding never fails for the statements of this library (every index and name is
    // written in the SQL text); a mistake shows at the step as a missing value.
    void bind(int index, std::nullopt_t) { sqlite3_bind_null(m_stmt, index); }
    void bind(int index, int64_t v) { sqlite3_bind_int64(m_stmt, index, v); }
    void bind(int index, double v) { sqlite3_bind_double(m_stmt, index, v); }
    void bind(int index, std::string_view v) {
        sqlite3_bind_text64(m_stmt, index, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    void bind(int index, const std::optional<std::string>& v) {
        if (v) bind(index, std::string_view(*v)); else bind(index, std::nullopt);
    }
    void bind(int index, const std::optional<double>& v) {
        if (v) bind(index, *v); else bind(index, std::nullopt);
    }
    template <class T>
    void bind(const char* name, const T& v) { bind(sqlite3_bind_parameter_index(m_stmt, name), v); }

    /// True when a row is ready, false when the statement is done; the message on failure.
    Result<bool> step();
    /// Runs a statement that answers no rows to its end.
    Status run();
    /// Makes the statement ready for new bindings.
    void reset() {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }

    sqlite3_stmt* get() const { return m_stmt; }

private:
    Statement(sqlite3* db, sqlite3_stmt* stmt) : m_db(db), m_stmt(stmt) {}
    sqlite3* m_db;
    sqlite3_stmt* m_stmt;
};

}  // namespace tobrisk
