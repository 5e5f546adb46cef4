// Shared by the library's tests: a temporary folder, an open library in it, and SQL helpers.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "db/connection.h"
#include "db/db.h"
#include "db/sqlite_statement.h"

namespace tobrisk::testing {

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tobrisk-db-XXXXXX").string();
        m_path = mkdtemp(pattern.data());
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    const std::filesystem::path& path() const { return m_path; }
    std::string file(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

/// The one connection of an opened state; fails the test when the open failed.
inline sqlite3* open_library(DbState& state) {
    Status s = ensure_open(state);
    EXPECT_TRUE(s.ok()) << (s ? "" : s.error().message);
    return state.connection.get();
}

/// Runs SQL written by the test itself.
inline void run_sql(sqlite3* db, const std::string& sql) {
    Status s = exec_sql(db, sql.c_str());
    ASSERT_TRUE(s.ok()) << s.error().message << "\n" << sql;
}

/// The first column of the first row, as text ("NULL" for a NULL).
inline std::string query_text(sqlite3* db, const std::string& sql) {
    auto stmt = Statement::prepare(db, sql);
    if (!stmt) return "error: " + stmt.error().message;
    auto row = stmt->step();
    if (!row) return "error: " + row.error().message;
    if (!*row) return "no row";
    const unsigned char* t = sqlite3_column_text(stmt->get(), 0);
    return t ? reinterpret_cast<const char*>(t) : "NULL";
}

inline std::string read_fixture(const std::string& name) {
    std::ifstream in(std::string(TOBRISK_DB_TESTDATA) + "/" + name);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

/// A library file written from SQL, as an older program version or another tool left it.
inline void write_database(const std::string& path, const std::string& sql) {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
    SqliteHandle db(raw);
    run_sql(raw, sql);
}

}  // namespace tobrisk::testing
