// The part and material operations; each runs on a connection the caller holds the lock for.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "db/library_records.h"

namespace tobrisk {

inline constexpr const char* kNoRowsText = "Query returned no rows";

/// Every part (empty text) or those whose number, vendor code or description is LIKE %text%.
Result<std::vector<PartRecord>> query_parts(sqlite3* db, const std::string& search);
/// The stored parts among `numbers` (exact match), in no fixed order.
Result<std::vector<PartRecord>> get_parts_by_numbers(sqlite3* db, const std::vector<std::string>& numbers);
/// The key a part number is matched by: trimmed as the page trims, one quote removed at each
/// end, lower-cased by the full Unicode mapping (the page's `normalizeMatchKey`).
std::string part_match_key(std::string_view part_number);

struct PartMatchAnswer {
    /// The parts whose match key is one of the keys asked for, ordered by part number.
    std::vector<PartRecord> parts;
    /// How many parts the library holds.
    int64_t library_count = 0;
};
/// The parts a board's keys match, read in one pass over the library's part numbers: a board
/// needs a few hundred records of a library that may hold a million.
Result<PartMatchAnswer> get_parts_for_match(sqlite3* db, const std::vector<std::string>& keys);
/// Inserts, or replaces every value of the part with that number; answers the stored row.
Result<PartRecord> upsert_part(sqlite3* db, const PartRecordInput& part);
Status delete_part(sqlite3* db, const std::string& part_number);
/// Upserts each row with a non-blank number, in order; stops at the first failure, keeping the
/// rows stored before it. Counts distinct part numbers: rows naming one number count once.
Result<PartImportResult> import_part_rows(sqlite3* db, const std::vector<PartRecordInput>& rows);

Result<std::vector<MaterialRecord>> query_materials(sqlite3* db, const std::string& search);
/// Inserts (no id) or updates by id; answers the stored row, read back by name.
Result<MaterialRecord> upsert_material(sqlite3* db, const MaterialInput& material);
Status delete_material(sqlite3* db, int64_t id);

/// Leading and trailing Unicode white space removed (UTF-8).
std::string trim_unicode_space(const std::string& text);

}  // namespace tobrisk
