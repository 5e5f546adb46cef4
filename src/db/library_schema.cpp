/*
 * Brings an opened library database to the current tables, columns and reference materials.
 * init_library_schema runs the steps in a fixed order and returns at the first failure. Tables and
 * columns come first, because the material writes name every column of kMaterialTable. Seeding
 * follows for an empty material table, and the managed materials are then renamed, upserted and
 * cleaned up. Each step can be repeated, so running it on a library that is already current is
 * expected.
 */
#include "db/library_schema.h"

#include <array>
#include <string>

#include "db/library_fields.h"
#include "db/sqlite_statement.h"

namespace tobrisk {
namespace {

// The statement is run as it stands, and table and column serve only the lookup before it, so all
// three must name the same column.
struct ColumnMigration {
    const char* table;
    const char* column;
    const char* statement;
};

// Columns that library files written by older versions lack.
constexpr std::array<ColumnMigration, 4> kColumnMigrations{{
    {"parts", "rja", "ALTER TABLE parts ADD COLUMN rja REAL"},
    {"parts", "material_name", "ALTER TABLE parts ADD COLUMN material_name TEXT"},
    {"materials", "thermal_conductivity_horizontal",
     "ALTER TABLE materials ADD COLUMN thermal_conductivity_horizontal REAL"},
    {"materials", "thermal_conductivity_vertical",
     "ALTER TABLE materials ADD COLUMN thermal_conductivity_vertical REAL"},
}};

// write_material maps k to the general conductivity, kh to the horizontal and kv to the vertical
// one. The rows below are filled by position, so the member order matters.
struct ReferenceMaterial {
    const char* name;
    double k, kh, kv, density, specific_heat, emissivity;
    const char* notes;
};

// The index constants below point into this array. Adding or moving a row ahead of the last four
// means changing them too, or the wrong materials are rewritten on each open.
constexpr std::array<ReferenceMaterial, 10> kBuiltinMaterials{{
    {"Copper", 385, 385, 385, 8960, 385, 0.2, "Copper plane and heat spreader reference"},
    {"Aluminum 6061", 167, 167, 167, 2700, 896, 0.85, "Common heat sink and chassis material"},
    {"FR-4", 0.3, 0.3, 0.3, 1850, 1200, 0.9, "Typical PCB substrate"},
    {"Solder (SAC305)", 58, 58, 58, 7400, 230, 0.15, "Lead-free solder joint reference"},
    {"Silicon", 130, 130, 130, 2330, 700, 0.7, "Semiconductor die reference"},
    {"Ceramic (Alumina)", 24, 24, 24, 3900, 880, 0.8, "Al2O3 substrate and package reference"},
    {"TIM-3", 3, 3, 3, 2500, 1000, 0.95, "Thermal interface material reference (3 W/mK)"},
    {"TIM-6", 6, 6, 6, 2500, 1000, 0.95, "Thermal interface material reference (6 W/mK)"},
    {"Via-3810", 10, 38, 10, 8900, 385, 0.35,
     "Thermal via reference, anisotropic conductivity: horizontal 38 W/mK, vertical 10 W/mK"},
    {"Typical Plastic Package", 5, 5, 5, 2000, 395, 0.92, "FloTHERM-style default plastic package material"},
}};
// The managed materials are the last four reference rows; the open rewrites them every time.
constexpr size_t kTim3 = 6, kTim6 = 7, kVia3810 = 8, kPlasticPackage = 9;

// Older libraries carried one interface material; it becomes TIM-3 when TIM-3 is not there yet,
// keeping its id and creation time.
constexpr const char* kLegacyRename =
    "UPDATE materials SET name = 'TIM-3', thermal_conductivity = 3.0, "
    "thermal_conductivity_horizontal = 3.0, thermal_conductivity_vertical = 3.0, density = 2500.0, "
    "specific_heat = 1000.0, emissivity = 0.95, "
    "notes = 'Thermal interface material reference (3 W/mK)', updated_at = datetime('now') "
    "WHERE name = 'TIM (Silicone)' AND NOT EXISTS (SELECT 1 FROM materials WHERE name = 'TIM-3')";

// After the rename, a row with the old name is left only if TIM-3 already existed; this removes
// it.
constexpr const char* kLegacyDelete = "DELETE FROM materials WHERE name = 'TIM (Silicone)'";

// The SQL must take its parameters in the column order of kMaterialTable, as insert_sql and
// upsert_sql do. The input's id stays unset, since it has no column and is never bound.
Status write_material(sqlite3* db, const std::string& sql, const ReferenceMaterial& m) {
    auto stmt = Statement::prepare(db, sql);
    if (!stmt) return stmt.error();
    const MaterialInput input{.name = m.name,
                              .thermal_conductivity = m.k,
                              .thermal_conductivity_horizontal = m.kh,
                              .thermal_conductivity_vertical = m.kv,
                              .density = m.density,
                              .specific_heat = m.specific_heat,
                              .emissivity = m.emissivity,
                              .notes = m.notes};
    bind_columns(*stmt, kMaterialTable, input);
    return stmt->run();
}

// Column names in SQLite ignore ASCII case, so "RJA" must count as "rja". Bytes outside A to Z are
// compared unchanged.
bool ascii_iequal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace

Status ensure_column(sqlite3* db, std::string_view table, std::string_view column, const char* add_statement) {
    // The table name is always one of the two fixed names, never outside input.
    auto info = Statement::prepare(db, "PRAGMA table_info(" + std::string(table) + ")");
    if (!info) return info.error();
    for (;;) {
        auto row = info->step();
        if (!row || !*row) break;  // a failing step ends the scan as "not found"
        if (sqlite3_column_type(info->get(), 1) != SQLITE_TEXT) continue;
        // The view points into SQLite's own memory, which lasts only until the next step, so it is
        // compared at once.
        std::string_view name(reinterpret_cast<const char*>(sqlite3_column_text(info->get(), 1)),
                              static_cast<size_t>(sqlite3_column_bytes(info->get(), 1)));
        if (ascii_iequal(name, column)) return ok_status();
    }
    return exec_sql(db, add_statement);
}

Status init_library_schema(sqlite3* db) {
    // IF NOT EXISTS leaves an older table as it is, which is why the column migrations follow.
    const std::string schema = create_table_sql(kPartTable) + create_table_sql(kMaterialTable);
    if (auto s = exec_sql(db, schema.c_str()); !s) return s;
    for (const ColumnMigration& m : kColumnMigrations) {
        if (auto s = ensure_column(db, m.table, m.column, m.statement); !s) return s;
    }

    auto count = Statement::prepare(db, "SELECT COUNT(1) FROM materials");
    if (!count) return count.error();
    auto row = count->step();
    if (!row) return row.error();
    const bool empty = *row && sqlite3_column_int64(count->get(), 0) == 0;
    // Ends the read on materials before the writes to the same table begin.
    count->reset();
    if (empty) {
        // All ten rows go in, the managed ones included; the upserts further down then find them
        // by name.
        for (const ReferenceMaterial& m : kBuiltinMaterials) {
            if (auto s = write_material(db, insert_sql(kMaterialTable), m); !s) return s;
        }
    }

    // The managed materials are matched by name: an edited row keeps its id, values restored.
    const std::string managed_upsert = upsert_sql(kMaterialTable);
    // Must run before TIM-3 is upserted. Otherwise the upsert would create TIM-3, the rename would
    // find it and do nothing, and the delete would drop the old row with its id and creation time.
    if (auto s = exec_sql(db, kLegacyRename); !s) return s;
    for (size_t i : {kTim3, kTim6, kVia3810}) {
        if (auto s = write_material(db, managed_upsert, kBuiltinMaterials[i]); !s) return s;
    }
    if (auto s = exec_sql(db, kLegacyDelete); !s) return s;
    // The fourth managed material. The other six reference rows are written only by the seeding,
    // so a user's changes to them last as long as the table is not empty.
    return write_material(db, managed_upsert, kBuiltinMaterials[kPlasticPackage]);
}

}  // namespace tobrisk
