#include "db/library_store.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <unordered_set>

#include "common/unicode_text.h"
#include "db/library_fields.h"
#include "db/sqlite_statement.h"

namespace tobrisk {
namespace {

const std::string kSelectParts = select_sql(kPartTable);
const std::string kUpsertPart = upsert_sql(kPartTable);

Result<std::vector<PartRecord>> collect_parts(Statement& stmt) {
    std::vector<PartRecord> parts;
    for (;;) {
        auto row = stmt.step();
        if (!row) return row.error();
        if (!*row) return parts;
        auto part = row_to_part(stmt.get());
        if (!part) return part.error();
        parts.push_back(std::move(part).value());
    }
}

// The upsert and its read-back, prepared once and reused for every row of an import.
class PartWriter {
public:
    static Result<PartWriter> prepare(sqlite3* db) {
        auto upsert = Statement::prepare(db, kUpsertPart);
        if (!upsert) return upsert.error();
        auto read = Statement::prepare(db, kSelectParts + " WHERE part_number = ?1");
        if (!read) return read.error();
        auto held = Statement::prepare(db, "SELECT 1 FROM parts WHERE part_number = ?1");
        if (!held) return held.error();
        return PartWriter(std::move(upsert).value(), std::move(read).value(), std::move(held).value());
    }

    /// Whether the library holds `part_number` now (an import counts what it replaces).
    Result<bool> holds(const std::string& part_number) {
        m_held.reset();
        m_held.bind(1, std::string_view(part_number));
        return m_held.step();
    }

    Status write(const PartRecordInput& p) {
        m_upsert.reset();
        bind_columns(m_upsert, kPartTable, p);
        return m_upsert.run();
    }

    Result<PartRecord> read_back(const std::string& part_number) {
        m_read.reset();
        m_read.bind(1, std::string_view(part_number));
        auto row = m_read.step();
        if (!row) return row.error();
        if (!*row) return make_error(kNoRowsText);
        return row_to_part(m_read.get());
    }

private:
    PartWriter(Statement upsert, Statement read, Statement held)
        : m_upsert(std::move(upsert)), m_read(std::move(read)), m_held(std::move(held)) {}
    Statement m_upsert;
    Statement m_read;
    Statement m_held;
};

}  // namespace

Result<std::vector<PartRecord>> query_parts(sqlite3* db, const std::string& search) {
    if (search.empty()) {
        auto stmt = Statement::prepare(db, kSelectParts + " ORDER BY part_number ASC");
        if (!stmt) return stmt.error();
        return collect_parts(*stmt);
    }
    // No ESCAPE clause: "%" and "_" typed by the user keep their wildcard meaning.
    auto stmt = Statement::prepare(db, kSelectParts +
                                           " WHERE part_number LIKE ?1 OR vendor_code LIKE ?1 OR "
                                           "description LIKE ?1 ORDER BY part_number ASC");
    if (!stmt) return stmt.error();
    stmt->bind(1, std::string_view("%" + search + "%"));
    return collect_parts(*stmt);
}

Result<std::vector<PartRecord>> get_parts_by_numbers(sqlite3* db, const std::vector<std::string>& numbers) {
    if (numbers.empty()) return std::vector<PartRecord>{};
    // Anonymous placeholders, numbered by position: element i binds to parameter i + 1. The
    // database parses 10,000 of them ten times faster than the same list written "?1, ?2, ...",
    // and past the variable limit it refuses them with its "too many SQL variables".
    std::string sql = kSelectParts + " WHERE part_number IN (";
    sql.reserve(sql.size() + numbers.size() * 3);
    for (size_t i = 0; i < numbers.size(); ++i) sql += i ? ", ?" : "?";
    sql += ')';
    auto stmt = Statement::prepare(db, sql);
    if (!stmt) return stmt.error();
    for (size_t i = 0; i < numbers.size(); ++i) stmt->bind(static_cast<int>(i + 1), std::string_view(numbers[i]));
    return collect_parts(*stmt);
}

std::string part_match_key(std::string_view part_number) {
    std::string s = trim_page_white_space(part_number);
    if (!s.empty() && (s.front() == '\'' || s.front() == '"')) s.erase(0, 1);
    if (!s.empty() && (s.back() == '\'' || s.back() == '"')) s.pop_back();
    if (std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        return s;
    }
    // The page's toLowerCase: the full default case mapping, the same in every locale.
    std::string lower;
    icu::UnicodeString::fromUTF8(s).toLower(icu::Locale::getRoot()).toUTF8String(lower);
    return lower;
}

Result<PartMatchAnswer> get_parts_for_match(sqlite3* db, const std::vector<std::string>& keys) {
    PartMatchAnswer answer;
    if (keys.empty()) {
        // Only the library's size is asked for (the status bar's count).
        auto count = Statement::prepare(db, "SELECT COUNT(*) FROM parts");
        if (!count) return count.error();
        auto row = count->step();
        if (!row) return row.error();
        answer.library_count = *row ? sqlite3_column_int64(count->get(), 0) : 0;
        return answer;
    }
    const std::unordered_set<std::string> wanted(keys.begin(), keys.end());
    auto stmt = Statement::prepare(db, kSelectParts);
    if (!stmt) return stmt.error();
    for (;;) {
        auto row = stmt->step();
        if (!row) return row.error();
        if (!*row) break;
        ++answer.library_count;
        // Only the part number is read from a row that matches no key.
        const unsigned char* text = sqlite3_column_text(stmt->get(), 1);
        const int size = sqlite3_column_bytes(stmt->get(), 1);
        if (!text || !wanted.contains(part_match_key({reinterpret_cast<const char*>(text), static_cast<size_t>(size)}))) continue;
        auto part = row_to_part(stmt->get());
        if (!part) return part.error();
        answer.parts.push_back(std::move(part).value());
    }
    // In the library's own order, as a read of the whole library gives them.
    std::sort(answer.parts.begin(), answer.parts.end(),
              [](const PartRecord& a, const PartRecord& b) { return a.fields.part_number < b.fields.part_number; });
    return answer;
}

Result<PartRecord> upsert_part(sqlite3* db, const PartRecordInput& part) {
    auto writer = PartWriter::prepare(db);
    if (!writer) return writer.error();
    if (auto s = writer->write(part); !s) return s.error();
    return writer->read_back(part.part_number);
}

Status delete_part(sqlite3* db, const std::string& part_number) {
    auto stmt = Statement::prepare(db, "DELETE FROM parts WHERE part_number = ?1");
    if (!stmt) return stmt.error();
    stmt->bind(1, std::string_view(part_number));
    return stmt->run();
}

Result<PartImportResult> import_part_rows(sqlite3* db, const std::vector<PartRecordInput>& rows) {
    auto writer = PartWriter::prepare(db);
    if (!writer) return writer.error();
    // One transaction for speed (one journal sync instead of one per row). A failing row ends
    // the import, and the rows before it are committed all the same.
    if (auto s = exec_sql(db, "BEGIN"); !s) return s.error();
    int64_t count = 0, replaced = 0;
    // The counts are of parts stored, not rows: a number that an earlier row of this call wrote
    // is written again (the last row wins) and counted once, as added or replaced by what the
    // library held before the call.
    std::unordered_set<std::string> written;
    std::optional<Error> failure;
    for (const PartRecordInput& row : rows) {
        if (trim_unicode_space(row.part_number).empty()) continue;
        const bool again = written.contains(row.part_number);
        Result<bool> held = again ? Result<bool>(true) : writer->holds(row.part_number);
        if (!held) {
            failure = held.error();
            break;
        }
        if (auto s = writer->write(row); !s) {
            failure = s.error();
            break;
        }
        if (auto back = writer->read_back(row.part_number); !back) {
            failure = back.error();
            break;
        }
        if (again) continue;
        written.insert(row.part_number);
        ++count;
        if (*held) ++replaced;
    }
    // The database may have ended the transaction itself (a full disk, an I/O error).
    if (!sqlite3_get_autocommit(db)) {
        if (auto s = exec_sql(db, "COMMIT"); !s) {
            (void)exec_sql(db, "ROLLBACK");
            return failure ? *failure : s.error();
        }
    }
    if (failure) return *failure;
    return PartImportResult{count, "Imported " + std::to_string(count) + " parts", count - replaced, replaced};
}

}  // namespace tobrisk
