// The library file's tables, the column upgrades of older files and the reference materials.
#pragma once

#include <sqlite3.h>

#include <string_view>

#include "common/result.h"

namespace tobrisk {

/// Brings a freshly opened connection up to date: tables, column upgrades, seeding of an empty
/// material table, the legacy interface-material rename and the four managed materials.
Status init_library_schema(sqlite3* db);

/// Runs `add_statement` unless `table` already has `column` (ASCII case ignored).
Status ensure_column(sqlite3* db, std::string_view table, std::string_view column, const char* add_statement);

}  // namespace tobrisk
