/*
 * Turns JSON into input records, and stored rows into records and reply JSON, by walking the field
 * tables of db/library_fields.h. Reading starts in read_part_input or read_material_input;
 * read_record settles whether the input is an object or an array, and read_field picks the
 * conversion from the member's type. Replies take the opposite path through stored_to_json, while
 * read_record_row fills the records from SQLite rows. Nothing is kept between calls, and a failed
 * read gives back an error instead of a half-filled record.
 */
#include "db/library_records.h"

#include <array>
#include <limits>
#include <type_traits>
#include <variant>

#include "common/command.h"
#include "db/library_fields.h"

namespace tobrisk {
namespace {

using Json = nlohmann::json;

std::string mismatch(const Json& v, const char* expected) { return CommandArgs::type_mismatch(v, expected); }

// Reads one value into its member; an error text on a value of the wrong kind.
template <class Record>
std::optional<std::string> read_field(const FieldBinding<Record>& field, const Json& v, Record& out) {
    // One overload per alternative of FieldBinding::member. A new alternative without an overload
    // here stops std::visit from compiling, so no kind can be forgotten.
    struct Visitor {
        const Json& v;
        Record& out;
        std::optional<std::string> operator()(std::string Record::*m) const {
            if (!v.is_string()) return mismatch(v, "a string");
            out.*m = v.get<std::string>();
            return std::nullopt;
        }
        std::optional<std::string> operator()(OptText Record::*m) const {
            // A JSON null clears the optional and counts as success: the nullopt after the comma
            // is the "no error" answer.
            if (v.is_null()) return (out.*m = std::nullopt, std::nullopt);
            if (!v.is_string()) return mismatch(v, "a string");
            out.*m = v.get<std::string>();
            return std::nullopt;
        }
        std::optional<std::string> operator()(double Record::*m) const {
            // Integers pass as numbers too, so 2 is read as 2.0, but the string "2" is refused.
            if (!v.is_number()) return mismatch(v, "f64");
            out.*m = v.get<double>();
            return std::nullopt;
        }
        std::optional<std::string> operator()(OptNumber Record::*m) const {
            if (v.is_null()) return (out.*m = std::nullopt, std::nullopt);
            if (!v.is_number()) return mismatch(v, "f64");
            out.*m = v.get<double>();
            return std::nullopt;
        }
        std::optional<std::string> operator()(std::optional<int64_t> Record::*m) const {
            if (v.is_null()) return (out.*m = std::nullopt, std::nullopt);
            // The message of read_row_id is handed on unchanged, so a range error stays distinct
            // from a wrong kind.
            auto id = read_row_id(v);
            if (!id) return id.error().message;
            out.*m = *id;
            return std::nullopt;
        }
    };
    return std::visit(Visitor{v, out}, field.member);
}

template <class Record, size_t N>
Result<Record> read_record(const Json& value, const std::array<FieldBinding<Record>, N>& fields,
                           const char* struct_name) {
    Record out{};
    if (value.is_object()) {
        // Tracks which keys were present. The values cannot tell, since a number left out and a
        // number sent as 0 both end up as 0.
        std::array<bool, N> seen{};
        // A value of the wrong kind is reported before a missing field: {"power":"2"} fails on the
        // string, not on the absent partNumber.
        for (auto it = value.begin(); it != value.end(); ++it) {
            for (size_t i = 0; i < N; ++i) {
                if (it.key() != fields[i].key) continue;
                if (auto err = read_field(fields[i], it.value(), out)) return make_error(*err);
                seen[i] = true;
                break;
            }
        }
        // The walk follows the table, so with several fields missing the first one in table order
        // is named.
        for (size_t i = 0; i < N; ++i) {
            if (!seen[i] && fields[i].required()) {
                return make_error(std::string("missing field `") + fields[i].key + "`");
            }
        }
        return out;
    }
    if (value.is_array()) {
        // The length is tested as the walk reaches it. ["R1",null] reads two values and fails at i
        // = 2; a wrong kind in one of those two would have been reported first.
        for (size_t i = 0; i < N; ++i) {
            if (i >= value.size()) {
                return make_error("invalid length " + std::to_string(value.size()) + ", expected " +
                                  struct_name + " with " + std::to_string(N) + " elements");
            }
            if (auto err = read_field(fields[i], value[i], out)) return make_error(*err);
        }
        if (value.size() > N) {
            return make_error("invalid length " + std::to_string(value.size()) +
                              ", expected fewer elements in array");
        }
        return out;
    }
    return make_error(mismatch(value, struct_name));
}

OrderedJson opt_json(const OptText& v) { return v ? OrderedJson(*v) : OrderedJson(nullptr); }
OrderedJson opt_json(const OptNumber& v) { return v ? OrderedJson(*v) : OrderedJson(nullptr); }

// The reply of a stored record (a PartRecord or a MaterialRecord): its id, the column fields
// of its table, and the two time stamps.
template <class Stored, class Record>
OrderedJson stored_to_json(const Stored& stored, const RecordTable<Record>& table) {
    // The ordered object keeps insertion order, so the reply's keys follow the table.
    OrderedJson j = OrderedJson::object();
    j["id"] = stored.id;
    for (const FieldBinding<Record>& field : table.fields) {
        // The material's id has no column and was already written above from the row id.
        if (!field.column) continue;
        std::visit(
            [&](auto member) {
                using Value = std::decay_t<decltype(stored.fields.*member)>;
                // Required values are written directly, optional text and numbers through opt_json
                // as a value or null. An optional integer member writes nothing.
                if constexpr (std::is_same_v<Value, std::string> || std::is_same_v<Value, double>) {
                    j[field.key] = stored.fields.*member;
                } else if constexpr (!std::is_same_v<Value, std::optional<int64_t>>) {
                    j[field.key] = opt_json(stored.fields.*member);
                }
            },
            field.member);
    }
    j["createdAt"] = stored.created_at;
    j["updatedAt"] = stored.updated_at;
    return j;
}

}  // namespace

Result<int64_t> read_row_id(const Json& v) {
    // The JSON parser holds non-negative integers as unsigned, so they need a range check before
    // the cast: 9223372036854775807 passes, one more fails.
    if (v.is_number_unsigned()) {
        uint64_t u = v.get<uint64_t>();
        if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
            return make_error("invalid value: integer `" + v.dump() + "`, expected i64");
        }
        return static_cast<int64_t>(u);
    }
    // Negative integers get here and already fit. A fraction such as 3.5 falls through to the type
    // error.
    if (v.is_number_integer()) return v.get<int64_t>();
    return make_error(mismatch(v, "i64"));
}

Result<PartRecordInput> read_part_input(const Json& value) {
    return read_record(value, kPartFields, "struct PartRecordInput");
}

Result<MaterialInput> read_material_input(const Json& value) {
    return read_record(value, kMaterialFields, "struct MaterialInput");
}

OrderedJson part_to_json(const PartRecord& p) {
    return stored_to_json(p, kPartTable);
}

OrderedJson material_to_json(const MaterialRecord& m) {
    return stored_to_json(m, kMaterialTable);
}

OrderedJson import_result_to_json(const PartImportResult& r) {
    OrderedJson j = OrderedJson::object();
    j["imported"] = r.imported;
    j["message"] = r.message;
    j["added"] = r.added;
    j["replaced"] = r.replaced;
    return j;
}

Result<PartRecord> row_to_part(sqlite3_stmt* row) {
    PartRecord p;
    if (auto s = read_record_row(row, kPartTable, p.id, p.fields, p.created_at, p.updated_at); !s) return s.error();
    return p;
}

Result<MaterialRecord> row_to_material(sqlite3_stmt* row) {
    MaterialRecord m;
    if (auto s = read_record_row(row, kMaterialTable, m.id, m.fields, m.created_at, m.updated_at); !s) {
        return s.error();
    }
    return m;
}

}  // namespace tobrisk
