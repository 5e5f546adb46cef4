/*
 * Searches, saves and deletes materials, and trims Unicode white space. The statements are built
 * from kMaterialTable, and outside values reach them as bound parameters. A save checks the name,
 * fills in the directional conductivities, writes, and then reads the row back, so the caller gets
 * the id and time stamps the database holds.
 */
#include "db/library_store.h"

#include "db/library_fields.h"
#include "db/sqlite_statement.h"

namespace tobrisk {
namespace {

// These are built at program start. The constexpr table they read is ready before then, whatever
// the order of the source files.
const std::string kSelectMaterials = select_sql(kMaterialTable);
const std::string kInsertMaterial = insert_sql(kMaterialTable);
const std::string kUpdateMaterial = update_by_id_sql(kMaterialTable);

// Decodes one UTF-8 code point at `i`; malformed bytes count as one non-space unit.
char32_t decode_at(const std::string& s, size_t i, size_t& len) {
    auto b = static_cast<unsigned char>(s[i]);
    // The lead byte's high bits give the length; 0 marks a byte that cannot start a sequence.
    int n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    // A bad lead byte or a sequence cut off by the end of the text advances by one byte, so the
    // caller's loop keeps moving and never reads past the end.
    if (n == 0 || i + n > s.size()) return (len = 1, 0xFFFD);
    // Keeps the payload bits of the lead byte. For C2 A0, n is 2 and the mask 0x1F, leaving 2; the
    // loop then makes (2 << 6) | 0x20 = 0xA0, the no-break space.
    char32_t cp = n == 1 ? b : b & (0x7F >> n);
    for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    len = static_cast<size_t>(n);
    return cp;
}

bool is_unicode_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

}  // namespace

std::string trim_unicode_space(const std::string& text) {
    size_t begin = 0, end = 0, i = 0;
    bool seen = false;
    while (i < text.size()) {
        size_t len = 1;
        char32_t c = decode_at(text, i, len);
        if (!is_unicode_space(c)) {
            if (!seen) begin = i;
            seen = true;
            // Moves past each non-space character, so inner spaces survive: " a b " ends with
            // begin 1 and end 4, giving "a b".
            end = i + len;
        }
        i += len;
    }
    return seen ? text.substr(begin, end - begin) : std::string();
}

Result<std::vector<MaterialRecord>> query_materials(sqlite3* db, const std::string& search) {
    const bool all = search.empty();
    // Both conditions share ?1, so one bind serves name and notes.
    auto stmt = Statement::prepare(
        db, kSelectMaterials + (all ? "" : " WHERE name LIKE ?1 OR notes LIKE ?1") + " ORDER BY name ASC");
    if (!stmt) return stmt.error();
    if (!all) stmt->bind(1, std::string_view("%" + search + "%"));
    std::vector<MaterialRecord> out;
    for (;;) {
        auto row = stmt->step();
        if (!row) return row.error();
        if (!*row) return out;
        auto m = row_to_material(stmt->get());
        if (!m) return m.error();
        out.push_back(std::move(m).value());
    }
}

Result<MaterialRecord> upsert_material(sqlite3* db, const MaterialInput& m) {
    // Only the check trims; the name is stored as given.
    if (trim_unicode_space(m.name).empty()) return make_error("Material name cannot be empty");
    // A material without a directional conductivity conducts the same in every direction.
    MaterialInput stored = m;
    // With a conductivity of 167 and neither direction given, both are stored as 167.
    stored.thermal_conductivity_horizontal = m.thermal_conductivity_horizontal.value_or(m.thermal_conductivity);
    stored.thermal_conductivity_vertical = m.thermal_conductivity_vertical.value_or(m.thermal_conductivity);

    auto stmt = Statement::prepare(db, m.id ? kUpdateMaterial : kInsertMaterial);
    if (!stmt) return stmt.error();
    const int bound = bind_columns(*stmt, kMaterialTable, stored);
    // The id follows the column fields: a material binds eight, so it goes to ?9.
    if (m.id) stmt->bind(bound + 1, *m.id);
    // Nothing may write between this run and the change count below, which reports the latest
    // write on the connection.
    if (auto s = stmt->run(); !s) return s.error();
    // An update whose id matches no row changed nothing; answering the row that happens to hold
    // the name would report someone else's material as saved.
    if (m.id && sqlite3_changes(db) == 0) return make_error(kNoRowsText);

    // The name is unique, so at most one row matches. It is looked up exactly as it was stored,
    // blanks included.
    auto read = Statement::prepare(db, kSelectMaterials + " WHERE name = ?1");
    if (!read) return read.error();
    read->bind(1, std::string_view(m.name));
    auto row = read->step();
    if (!row) return row.error();
    if (!*row) return make_error(kNoRowsText);
    return row_to_material(read->get());
}

// The number of deleted rows is not checked, so an id that matches no row is not reported as an
// error.
Status delete_material(sqlite3* db, int64_t id) {
    auto stmt = Statement::prepare(db, "DELETE FROM materials WHERE id = ?1");
    if (!stmt) return stmt.error();
    stmt->bind(1, id);
    return stmt->run();
}

}  // namespace tobrisk
