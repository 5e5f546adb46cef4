#include "db/library_records.h"

#include <array>
#include <limits>
#include <variant>

#include "common/command.h"

namespace tobrisk {
namespace {

using Json = nlohmann::json;

// One key of an input record: its JSON name and where its value goes.
template <class Record>
struct FieldBinding {
    const char* key;
    std::variant<std::string Record::*, OptText Record::*, double Record::*, OptNumber Record::*,
                 std::optional<int64_t> Record::*>
        member;
};

constexpr std::array<FieldBinding<PartRecordInput>, 14> kPartFields{{
    {"partNumber", &PartRecordInput::part_number},
    {"vendorCode", &PartRecordInput::vendor_code},
    {"description", &PartRecordInput::description},
    {"power", &PartRecordInput::power},
    {"rja", &PartRecordInput::rja},
    {"rjb", &PartRecordInput::rjb},
    {"rjc", &PartRecordInput::rjc},
    {"tjLimit", &PartRecordInput::tj_limit},
    {"tcLimit", &PartRecordInput::tc_limit},
    {"packageType", &PartRecordInput::package_type},
    {"footprint", &PartRecordInput::footprint},
    {"height", &PartRecordInput::height},
    {"thermalModelPath", &PartRecordInput::thermal_model_path},
    {"materialName", &PartRecordInput::material_name},
}};

constexpr std::array<FieldBinding<MaterialInput>, 9> kMaterialFields{{
    {"id", &MaterialInput::id},
    {"name", &MaterialInput::name},
    {"thermalConductivity", &MaterialInput::thermal_conductivity},
    {"thermalConductivityHorizontal", &MaterialInput::thermal_conductivity_horizontal},
    {"thermalConductivityVertical", &MaterialInput::thermal_conductivity_vertical},
    {"density", &MaterialInput::density},
    {"specificHeat", &MaterialInput::specific_heat},
    {"emissivity", &MaterialInput::emissivity},
    {"notes", &MaterialInput::notes},
}};

std::string mismatch(const Json& v, const char* expected) { return CommandArgs::type_mismatch(v, expected); }

// Reads one value into its member; an error text on a value of the wrong kind.
template <class Record>
std::optional<std::string> read_field(const FieldBinding<Record>& field, const Json& v, Record& out) {
    struct Visitor {
        const Json& v;
        Record& out;
        std::optional<std::string> operator()(std::string Record::*m) const {
            if (!v.is_string()) return mismatch(v, "a string");
            out.*m = v.get<std::string>();
            return std::nullopt;
        }
        std::optional<std::string> operator()(OptText Record::*m) const {
            if (v.is_null()) return (out.*m = std::nullopt, std::nullopt);
            if (!v.is_string()) return mismatch(v, "a string");
            out.*m = v.get<std::string>();
            return std::nullopt;
        }
        std::optional<std::string> operator()(double Record::*m) const {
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
            auto id = read_row_id(v);
            if (!id) return id.error().message;
            out.*m = *id;
            return std::nullopt;
        }
    };
    return std::visit(Visitor{v, out}, field.member);
}

template <class Record>
bool is_required(const FieldBinding<Record>& field) {
    return std::holds_alternative<std::string Record::*>(field.member) ||
           std::holds_alternative<double Record::*>(field.member);
}

template <class Record, size_t N>
Result<Record> read_record(const Json& value, const std::array<FieldBinding<Record>, N>& fields,
                           const char* struct_name) {
    Record out{};
    if (value.is_object()) {
        std::array<bool, N> seen{};
        for (auto it = value.begin(); it != value.end(); ++it) {
            for (size_t i = 0; i < N; ++i) {
                if (it.key() != fields[i].key) continue;
                if (auto err = read_field(fields[i], it.value(), out)) return make_error(*err);
                seen[i] = true;
                break;
            }
        }
        for (size_t i = 0; i < N; ++i) {
            if (!seen[i] && is_required(fields[i])) {
                return make_error(std::string("missing field `") + fields[i].key + "`");
            }
        }
        return out;
    }
    if (value.is_array()) {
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

// Column readers by storage class; a value of another class fails the conversion.
std::string conversion_error(int col, const char* wanted) {
    return "Invalid column type at index " + std::to_string(col) + ", expected " + wanted;
}

Result<OptText> column_opt_text(sqlite3_stmt* row, int col) {
    switch (sqlite3_column_type(row, col)) {
        case SQLITE_NULL: return OptText{};
        case SQLITE_TEXT: {
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(row, col));
            return OptText(std::string(p, static_cast<size_t>(sqlite3_column_bytes(row, col))));
        }
        default: return make_error(conversion_error(col, "text"));
    }
}

Result<std::string> column_text(sqlite3_stmt* row, int col) {
    auto v = column_opt_text(row, col);
    if (!v) return v.error();
    if (!*v) return make_error(conversion_error(col, "text"));
    return std::move(**v);
}

Result<OptNumber> column_opt_number(sqlite3_stmt* row, int col) {
    switch (sqlite3_column_type(row, col)) {
        case SQLITE_NULL: return OptNumber{};
        case SQLITE_INTEGER:
        case SQLITE_FLOAT: return OptNumber(sqlite3_column_double(row, col));
        default: return make_error(conversion_error(col, "real"));
    }
}

Result<double> column_number(sqlite3_stmt* row, int col) {
    auto v = column_opt_number(row, col);
    if (!v) return v.error();
    if (!*v) return make_error(conversion_error(col, "real"));
    return **v;
}

Result<int64_t> column_id(sqlite3_stmt* row, int col) {
    if (sqlite3_column_type(row, col) != SQLITE_INTEGER) return make_error(conversion_error(col, "integer"));
    return static_cast<int64_t>(sqlite3_column_int64(row, col));
}

Result<std::string> column_stamp(sqlite3_stmt* row, int col) {
    auto v = column_opt_text(row, col);
    if (!v) return v.error();
    return v->value_or(std::string());
}

// Assigns `r`'s value to `out` or leaves the function with its error.
#define TOBRISK_TRY_ASSIGN(out, expr)        \
    do {                                     \
        auto r_ = (expr);                    \
        if (!r_) return r_.error();          \
        out = std::move(r_).value();         \
    } while (0)

}  // namespace

Result<int64_t> read_row_id(const Json& v) {
    if (v.is_number_unsigned()) {
        uint64_t u = v.get<uint64_t>();
        if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
            return make_error("invalid value: integer `" + v.dump() + "`, expected i64");
        }
        return static_cast<int64_t>(u);
    }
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
    const PartRecordInput& f = p.fields;
    OrderedJson j = OrderedJson::object();
    j["id"] = p.id;
    j["partNumber"] = f.part_number;
    j["vendorCode"] = opt_json(f.vendor_code);
    j["description"] = opt_json(f.description);
    j["power"] = opt_json(f.power);
    j["rja"] = opt_json(f.rja);
    j["rjb"] = opt_json(f.rjb);
    j["rjc"] = opt_json(f.rjc);
    j["tjLimit"] = opt_json(f.tj_limit);
    j["tcLimit"] = opt_json(f.tc_limit);
    j["packageType"] = opt_json(f.package_type);
    j["footprint"] = opt_json(f.footprint);
    j["height"] = opt_json(f.height);
    j["thermalModelPath"] = opt_json(f.thermal_model_path);
    j["materialName"] = opt_json(f.material_name);
    j["createdAt"] = p.created_at;
    j["updatedAt"] = p.updated_at;
    return j;
}

OrderedJson material_to_json(const MaterialRecord& m) {
    OrderedJson j = OrderedJson::object();
    j["id"] = m.id;
    j["name"] = m.name;
    j["thermalConductivity"] = m.thermal_conductivity;
    j["thermalConductivityHorizontal"] = opt_json(m.thermal_conductivity_horizontal);
    j["thermalConductivityVertical"] = opt_json(m.thermal_conductivity_vertical);
    j["density"] = m.density;
    j["specificHeat"] = m.specific_heat;
    j["emissivity"] = m.emissivity;
    j["notes"] = opt_json(m.notes);
    j["createdAt"] = m.created_at;
    j["updatedAt"] = m.updated_at;
    return j;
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
    PartRecordInput& f = p.fields;
    TOBRISK_TRY_ASSIGN(p.id, column_id(row, 0));
    TOBRISK_TRY_ASSIGN(f.part_number, column_text(row, 1));
    TOBRISK_TRY_ASSIGN(f.vendor_code, column_opt_text(row, 2));
    TOBRISK_TRY_ASSIGN(f.description, column_opt_text(row, 3));
    TOBRISK_TRY_ASSIGN(f.power, column_opt_number(row, 4));
    TOBRISK_TRY_ASSIGN(f.rja, column_opt_number(row, 5));
    TOBRISK_TRY_ASSIGN(f.rjb, column_opt_number(row, 6));
    TOBRISK_TRY_ASSIGN(f.rjc, column_opt_number(row, 7));
    TOBRISK_TRY_ASSIGN(f.tj_limit, column_opt_number(row, 8));
    TOBRISK_TRY_ASSIGN(f.tc_limit, column_opt_number(row, 9));
    TOBRISK_TRY_ASSIGN(f.package_type, column_opt_text(row, 10));
    TOBRISK_TRY_ASSIGN(f.footprint, column_opt_text(row, 11));
    TOBRISK_TRY_ASSIGN(f.height, column_opt_number(row, 12));
    TOBRISK_TRY_ASSIGN(f.thermal_model_path, column_opt_text(row, 13));
    TOBRISK_TRY_ASSIGN(f.material_name, column_opt_text(row, 14));
    TOBRISK_TRY_ASSIGN(p.created_at, column_stamp(row, 15));
    TOBRISK_TRY_ASSIGN(p.updated_at, column_stamp(row, 16));
    return p;
}

Result<MaterialRecord> row_to_material(sqlite3_stmt* row) {
    MaterialRecord m;
    TOBRISK_TRY_ASSIGN(m.id, column_id(row, 0));
    TOBRISK_TRY_ASSIGN(m.name, column_text(row, 1));
    TOBRISK_TRY_ASSIGN(m.thermal_conductivity, column_number(row, 2));
    TOBRISK_TRY_ASSIGN(m.thermal_conductivity_horizontal, column_opt_number(row, 3));
    TOBRISK_TRY_ASSIGN(m.thermal_conductivity_vertical, column_opt_number(row, 4));
    TOBRISK_TRY_ASSIGN(m.density, column_number(row, 5));
    TOBRISK_TRY_ASSIGN(m.specific_heat, column_number(row, 6));
    TOBRISK_TRY_ASSIGN(m.emissivity, column_number(row, 7));
    TOBRISK_TRY_ASSIGN(m.notes, column_opt_text(row, 8));
    TOBRISK_TRY_ASSIGN(m.created_at, column_stamp(row, 9));
    TOBRISK_TRY_ASSIGN(m.updated_at, column_stamp(row, 10));
    return m;
}

}  // namespace tobrisk
