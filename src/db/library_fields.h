// One table per library record: each field's JSON key, its column and where its value lives.
// The JSON reader and writer, the select list, the row reader, the writes and the schema all
// walk the table, so a field is named once.
#pragma once

#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "common/result.h"
#include "db/library_records.h"

namespace tobrisk {

class Statement;

/// One field of an input record, in the order of its positional JSON array and of its columns.
template <class Record>
struct FieldBinding {
    const char* key;     // the JSON name
    const char* column;  // nullptr: not a column of its own (a material's id is the row id)
    std::variant<std::string Record::*, OptText Record::*, double Record::*, OptNumber Record::*,
                 std::optional<int64_t> Record::*>
        member;
    bool unique = false;  // the record's name: UNIQUE in the schema and what an upsert matches on

    /// A plain text or number must be present: NOT NULL in the schema, "missing field" in JSON.
    constexpr bool required() const {
        return std::holds_alternative<std::string Record::*>(member) ||
               std::holds_alternative<double Record::*>(member);
    }
};

/// A record's table: its name and its fields. Every table also has the row id first and the
/// two time stamps last, which the database keeps.
template <class Record>
struct RecordTable {
    const char* name;
    std::span<const FieldBinding<Record>> fields;
};

inline constexpr std::array<FieldBinding<PartRecordInput>, 14> kPartFields{{
    {"partNumber", "part_number", &PartRecordInput::part_number, true},
    {"vendorCode", "vendor_code", &PartRecordInput::vendor_code},
    {"description", "description", &PartRecordInput::description},
    {"power", "power", &PartRecordInput::power},
    {"rja", "rja", &PartRecordInput::rja},
    {"rjb", "rjb", &PartRecordInput::rjb},
    {"rjc", "rjc", &PartRecordInput::rjc},
    {"tjLimit", "tj_limit", &PartRecordInput::tj_limit},
    {"tcLimit", "tc_limit", &PartRecordInput::tc_limit},
    {"packageType", "package_type", &PartRecordInput::package_type},
    {"footprint", "footprint", &PartRecordInput::footprint},
    {"height", "height", &PartRecordInput::height},
    {"thermalModelPath", "thermal_model_path", &PartRecordInput::thermal_model_path},
    {"materialName", "material_name", &PartRecordInput::material_name},
}};

inline constexpr std::array<FieldBinding<MaterialInput>, 9> kMaterialFields{{
    {"id", nullptr, &MaterialInput::id},
    {"name", "name", &MaterialInput::name, true},
    {"thermalConductivity", "thermal_conductivity", &MaterialInput::thermal_conductivity},
    {"thermalConductivityHorizontal", "thermal_conductivity_horizontal",
     &MaterialInput::thermal_conductivity_horizontal},
    {"thermalConductivityVertical", "thermal_conductivity_vertical", &MaterialInput::thermal_conductivity_vertical},
    {"density", "density", &MaterialInput::density},
    {"specificHeat", "specific_heat", &MaterialInput::specific_heat},
    {"emissivity", "emissivity", &MaterialInput::emissivity},
    {"notes", "notes", &MaterialInput::notes},
}};

inline constexpr RecordTable<PartRecordInput> kPartTable{"parts", kPartFields};
inline constexpr RecordTable<MaterialInput> kMaterialTable{"materials", kMaterialFields};

/// "CREATE TABLE IF NOT EXISTS …": the id, every column field, the two time stamps.
template <class Record>
std::string create_table_sql(const RecordTable<Record>& table);
/// "SELECT id, …, created_at, updated_at FROM <table>"; read its rows with read_record_row.
template <class Record>
std::string select_sql(const RecordTable<Record>& table);
/// Inserts the column fields bound as ?1…?n (bind_columns); the database sets the stamps.
template <class Record>
std::string insert_sql(const RecordTable<Record>& table);
/// insert_sql, or on a record with the same name every other column replaced.
template <class Record>
std::string upsert_sql(const RecordTable<Record>& table);
/// Every column field set from ?1…?n where the row id is ?n+1.
template <class Record>
std::string update_by_id_sql(const RecordTable<Record>& table);

/// Binds the column fields of `record` as ?1…?n; answers n.
template <class Record>
int bind_columns(Statement& stmt, const RecordTable<Record>& table, const Record& record);

/// One row of select_sql: the id, the column fields into `fields`, the stamps. A value of the
/// wrong storage class fails with "Invalid column type at index <i>, expected <kind>".
template <class Record>
Status read_record_row(sqlite3_stmt* row, const RecordTable<Record>& table, int64_t& id, Record& fields,
                       std::string& created_at, std::string& updated_at);

}  // namespace tobrisk
