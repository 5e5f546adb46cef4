/*
 * Builds the SQL for a record table and moves records into and out of its statements, all driven
 * by the table's field list. Fields with a column are numbered in list order, and names,
 * placeholders, bound values and result columns follow that one order, so a change to the walk in
 * one function must be made in the others. Fields without a column are skipped throughout.
 * Selected rows carry the id in front and the two time stamps behind, which is the layout
 * read_record_row expects.
 */
#include "db/library_fields.h"

#include <type_traits>

#include "db/sqlite_statement.h"

namespace tobrisk {
namespace {

// Closes the column list, so the last line has no comma. SQLite requires the parentheses around a
// default that is an expression; datetime('now') gives UTC.
constexpr const char* kStampDeclarations =
    "    created_at TEXT NOT NULL DEFAULT (datetime('now')),\n"
    "    updated_at TEXT NOT NULL DEFAULT (datetime('now'))\n";

template <class Record>
std::string sql_type(const FieldBinding<Record>& field) {
    // Both string forms, plain and optional, become TEXT and the rest REAL. A required, unique
    // std::string gives "TEXT NOT NULL UNIQUE".
    const bool text = std::holds_alternative<std::string Record::*>(field.member) ||
                      std::holds_alternative<OptText Record::*>(field.member);
    return std::string(text ? "TEXT" : "REAL") + (field.required() ? " NOT NULL" : "") +
           (field.unique ? " UNIQUE" : "");
}

// "<a>, <b>, …" over the column fields, each written by `item(field, position)` (from 1).
template <class Record, class Item>
std::string column_list(const RecordTable<Record>& table, Item item) {
    std::string out;
    int position = 0;
    for (const FieldBinding<Record>& field : table.fields) {
        if (!field.column) continue;
        // Tests the position before raising it: the first column gets no comma and is passed on as
        // 1, the second gets one and is passed on as 2. Skipped fields use up no number.
        if (position++) out += ", ";
        out += item(field, position);
    }
    return out;
}

template <class Record>
std::string column_names(const RecordTable<Record>& table) {
    return column_list(table, [](const FieldBinding<Record>& f, int) { return std::string(f.column); });
}

// Three columns give "?1, ?2, ?3", the same numbers that bind_columns counts.
template <class Record>
std::string placeholders(const RecordTable<Record>& table) {
    return column_list(table, [](const FieldBinding<Record>&, int i) { return "?" + std::to_string(i); });
}

// Must count as column_list and bind_columns do, since update_by_id_sql places the id right after
// the last column.
template <class Record>
int column_count(const RecordTable<Record>& table) {
    int n = 0;
    for (const FieldBinding<Record>& field : table.fields) n += field.column ? 1 : 0;
    return n;
}

// The first unique field wins; null when the table has none.
template <class Record>
const char* unique_column(const RecordTable<Record>& table) {
    for (const FieldBinding<Record>& field : table.fields) {
        if (field.unique) return field.column;
    }
    return nullptr;
}

// Column readers by storage class; a value of another class fails the conversion.
std::string conversion_error(int col, const char* wanted) {
    // `col` counts from 0 as SQLite's result columns do, so index 0 is the id and 1 the first
    // field.
    return "Invalid column type at index " + std::to_string(col) + ", expected " + wanted;
}

// Checks the storage class first, because sqlite3_column_text would silently turn a number into
// text. NULL is a success with an empty value; refusing it is left to the caller.
Result<OptText> column_opt_text(sqlite3_stmt* row, int col) {
    switch (sqlite3_column_type(row, col)) {
        case SQLITE_NULL: return OptText{};
        case SQLITE_TEXT: {
            // The text is fetched before its byte count, the order SQLite advises, and the
            // explicit length keeps any zero bytes inside the value.
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(row, col));
            return OptText(std::string(p, static_cast<size_t>(sqlite3_column_bytes(row, col))));
        }
        default: return make_error(conversion_error(col, "text"));
    }
}

// Whole numbers are accepted and widened to double, but text is refused even if it looks like a
// number.
Result<OptNumber> column_opt_number(sqlite3_stmt* row, int col) {
    switch (sqlite3_column_type(row, col)) {
        case SQLITE_NULL: return OptNumber{};
        case SQLITE_INTEGER:
        case SQLITE_FLOAT: return OptNumber(sqlite3_column_double(row, col));
        default: return make_error(conversion_error(col, "real"));
    }
}

// Reads column `col` into the field's member; a required field also refuses NULL.
template <class Record>
Status read_column(sqlite3_stmt* row, int col, const FieldBinding<Record>& field, Record& out) {
    // One overload for each member type the binding can hold, so the type of the member decides
    // both the reader and whether NULL is an error.
    struct Visitor {
        sqlite3_stmt* row;
        int col;
        Record& out;
        Status operator()(std::string Record::*m) const {
            auto v = column_opt_text(row, col);
            if (!v) return v.error();
            // `v` wraps an optional: the test above caught a failed read, this one catches a NULL
            // that was read correctly.
            if (!*v) return make_error(conversion_error(col, "text"));
            out.*m = std::move(**v);
            return ok_status();
        }
        Status operator()(OptText Record::*m) const {
            auto v = column_opt_text(row, col);
            if (!v) return v.error();
            out.*m = std::move(*v);
            return ok_status();
        }
        Status operator()(double Record::*m) const {
            auto v = column_opt_number(row, col);
            if (!v) return v.error();
            if (!*v) return make_error(conversion_error(col, "real"));
            out.*m = **v;
            return ok_status();
        }
        Status operator()(OptNumber Record::*m) const {
            auto v = column_opt_number(row, col);
            if (!v) return v.error();
            out.*m = *v;
            return ok_status();
        }
        // std::visit needs an overload for this alternative as well; it reads nothing and leaves
        // the member as it was.
        Status operator()(std::optional<int64_t> Record::*) const { return ok_status(); }
    };
    return std::visit(Visitor{row, col, out}, field.member);
}

// Unlike a required text field, a NULL stamp is no error and becomes an empty string.
Status read_stamp(sqlite3_stmt* row, int col, std::string& out) {
    auto v = column_opt_text(row, col);
    if (!v) return v.error();
    out = v->value_or(std::string());
    return ok_status();
}

}  // namespace

template <class Record>
std::string create_table_sql(const RecordTable<Record>& table) {
    std::string sql = std::string("CREATE TABLE IF NOT EXISTS ") + table.name +
                      " (\n    id INTEGER PRIMARY KEY AUTOINCREMENT,\n";
    for (const FieldBinding<Record>& field : table.fields) {
        if (field.column) sql += std::string("    ") + field.column + " " + sql_type(field) + ",\n";
    }
    // Each field line ends in a comma, so the stamps have to come last.
    return sql + kStampDeclarations + ");\n";
}

// The column order is a contract with read_record_row, which reads by position and not by name.
template <class Record>
std::string select_sql(const RecordTable<Record>& table) {
    return "SELECT id, " + column_names(table) + ", created_at, updated_at FROM " + table.name;
}

// created_at is not named, so a new row takes its default.
template <class Record>
std::string insert_sql(const RecordTable<Record>& table) {
    return std::string("INSERT INTO ") + table.name + " (" + column_names(table) + ", updated_at) VALUES (" +
           placeholders(table) + ", datetime('now'))";
}

// Needs a table with a unique field, whose name goes into the conflict clause. With unique column
// a and another column b the update part reads "b = excluded.b, updated_at = datetime('now')". The
// existing row keeps its id and created_at.
template <class Record>
std::string upsert_sql(const RecordTable<Record>& table) {
    std::string sql = insert_sql(table) + " ON CONFLICT(" + unique_column(table) + ") DO UPDATE SET ";
    for (const FieldBinding<Record>& field : table.fields) {
        if (field.column && !field.unique) sql += std::string(field.column) + " = excluded." + field.column + ", ";
    }
    return sql + "updated_at = datetime('now')";
}

// With 12 columns the fields take ?1 to ?12 and the id ?13, so the id is bound at one past the
// index that bind_columns returns.
template <class Record>
std::string update_by_id_sql(const RecordTable<Record>& table) {
    const std::string set = column_list(table, [](const FieldBinding<Record>& f, int i) {
        return std::string(f.column) + " = ?" + std::to_string(i);
    });
    return std::string("UPDATE ") + table.name + " SET " + set + ", updated_at = datetime('now') WHERE id = ?" +
           std::to_string(column_count(table) + 1);
}

// Returns the last index used, so that a caller can bind further parameters after it.
template <class Record>
int bind_columns(Statement& stmt, const RecordTable<Record>& table, const Record& record) {
    int index = 0;
    for (const FieldBinding<Record>& field : table.fields) {
        if (!field.column) continue;
        ++index;
        std::visit(
            [&](auto member) {
                const auto& value = record.*member;
                // Decided at compile time for each member type. An int64 member is not bound,
                // though its index has already been counted.
                if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::string>) {
                    stmt.bind(index, std::string_view(value));
                } else if constexpr (!std::is_same_v<std::decay_t<decltype(value)>, std::optional<int64_t>>) {
                    stmt.bind(index, value);
                }
            },
            field.member);
    }
    return index;
}

// Expects a row in the column order of select_sql. The outputs are filled as the walk proceeds, so
// after a failure they may hold part of the row.
template <class Record>
Status read_record_row(sqlite3_stmt* row, const RecordTable<Record>& table, int64_t& id, Record& fields,
                       std::string& created_at, std::string& updated_at) {
    // Checked explicitly because sqlite3_column_int64 would return 0 for a NULL id instead of
    // failing.
    if (sqlite3_column_type(row, 0) != SQLITE_INTEGER) return make_error(conversion_error(0, "integer"));
    id = static_cast<int64_t>(sqlite3_column_int64(row, 0));
    int col = 1;
    for (const FieldBinding<Record>& field : table.fields) {
        if (!field.column) continue;
        // `col` moves on only for fields with a column, which leaves it at created_at when the
        // loop ends.
        if (auto s = read_column(row, col++, field, fields); !s) return s;
    }
    if (auto s = read_stamp(row, col++, created_at); !s) return s;
    return read_stamp(row, col, updated_at);
}

// The template bodies are visible only in this source file, so each record type used elsewhere
// must be instantiated here; without its line, calls for a new type would fail to link.
#define TOBRISK_RECORD_TABLE_FUNCTIONS(Record)                                                              \
    template std::string create_table_sql(const RecordTable<Record>&);                                      \
    template std::string select_sql(const RecordTable<Record>&);                                            \
    template std::string insert_sql(const RecordTable<Record>&);                                            \
    template std::string upsert_sql(const RecordTable<Record>&);                                            \
    template std::string update_by_id_sql(const RecordTable<Record>&);                                      \
    template int bind_columns(Statement&, const RecordTable<Record>&, const Record&);                       \
    template Status read_record_row(sqlite3_stmt*, const RecordTable<Record>&, int64_t&, Record&, std::string&, \
                                    std::string&);
TOBRISK_RECORD_TABLE_FUNCTIONS(PartRecordInput)
TOBRISK_RECORD_TABLE_FUNCTIONS(MaterialInput)
#undef TOBRISK_RECORD_TABLE_FUNCTIONS

}  // namespace tobrisk
