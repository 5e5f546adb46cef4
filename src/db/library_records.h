// The records that cross the command bridge: what the pages send, what the library answers,
// how each is read from JSON, written as JSON, and mapped from a result row. Their fields are
// listed once, in db/library_fields.h.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "common/result.h"

namespace tobrisk {

using OptText = std::optional<std::string>;
using OptNumber = std::optional<double>;

struct PartRecordInput {
    std::string part_number{};
    OptText vendor_code{};
    OptText description{};
    OptNumber power{};
    OptNumber rja{};
    OptNumber rjb{};
    OptNumber rjc{};
    OptNumber tj_limit{};
    OptNumber tc_limit{};
    OptText package_type{};
    OptText footprint{};
    OptNumber height{};
    OptText thermal_model_path{};
    OptText material_name{};
};

struct PartRecord {
    int64_t id = 0;
    PartRecordInput fields;
    std::string created_at{};
    std::string updated_at{};
};

struct MaterialInput {
    std::optional<int64_t> id{};
    std::string name{};
    double thermal_conductivity = 0;
    OptNumber thermal_conductivity_horizontal{};
    OptNumber thermal_conductivity_vertical{};
    double density = 0;
    double specific_heat = 0;
    double emissivity = 0;
    OptText notes{};
};

struct MaterialRecord {
    int64_t id = 0;
    /// The stored values; `fields.id` stays empty, the row's id is `id`.
    MaterialInput fields;
    std::string created_at{};
    std::string updated_at{};
};

struct PartImportResult {
    int64_t imported = 0;
    std::string message{};
    /// Of `imported`: numbers the library did not hold before their row, and numbers it did.
    int64_t added = 0;
    int64_t replaced = 0;
};

/// Reads an object (keys by exact name, unknown keys skipped) or a positional array. The error
/// is the reader's reason text, e.g. "missing field `partNumber`".
Result<PartRecordInput> read_part_input(const nlohmann::json& value);
Result<MaterialInput> read_material_input(const nlohmann::json& value);
/// A signed 64-bit id: "invalid value" past the range, "invalid type" for a fraction.
Result<int64_t> read_row_id(const nlohmann::json& value);

nlohmann::ordered_json part_to_json(const PartRecord& part);
nlohmann::ordered_json material_to_json(const MaterialRecord& material);
nlohmann::ordered_json import_result_to_json(const PartImportResult& result);

/// One row of the record's select_sql (db/library_fields.h).
Result<PartRecord> row_to_part(sqlite3_stmt* row);
Result<MaterialRecord> row_to_material(sqlite3_stmt* row);

}  // namespace tobrisk
