/*
 * Turns a parsed JSON project into the typed payload, or into one error message for the first
 * problem met. Each record reader hands read_record a table of keys, each with a small function
 * that stores the value in the record being built; nested records and lists are read from inside
 * those functions. Any failure is thrown as a PayloadError through all levels and caught in
 * deserialize_project_payload, so a half-filled payload is never returned. The two rules at the
 * end interpret side and format texts, which the readers keep as sent.
 */
#include "step_export/project_payload.h"

#include <cmath>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string_view>
#include <utility>

#include "common/unicode_text.h"

namespace tobrisk {
namespace {

using Json = nlohmann::json;

// Thrown inside this file only; deserialize_project_payload turns it into an Error.
struct PayloadError {
    std::string message;
};

// Scalars are shown with their value, lists and maps by kind alone, so a large wrong value does
// not flood the message.
std::string describe(const Json& v) {
    switch (v.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
        case Json::value_t::string:
            // Escaped, so the error stays on one line whatever the text holds.
            return "string " + v.dump(-1, ' ', false, Json::error_handler_t::replace);
        // Both integer kinds read the same in a message; the parser stores non-negative whole
        // numbers as unsigned and negative ones as signed.
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned: return "integer `" + v.dump() + "`";
        case Json::value_t::number_float: return "floating point `" + v.dump() + "`";
        case Json::value_t::array: return "sequence";
        case Json::value_t::object: return "map";
        default: return "value";
    }
}

// Callers rely on this not returning: they go on to v.get without another check of the kind.
[[noreturn]] void wrong_kind(const Json& v, std::string_view expected) {
    throw PayloadError{"invalid type: " + describe(v) + ", expected " + std::string(expected)};
}

// Whole numbers are accepted too, so a thickness of 1 reads as 1.0.
double read_number(const Json& v) {
    if (!v.is_number()) wrong_kind(v, "f64");
    return v.get<double>();
}

int64_t read_integer(const Json& v) {
    // The unsigned kind is tested first because is_number_integer is true for it as well, and
    // converting a value above the signed range would change it. 9223372036854775807 passes; one
    // more is refused.
    if (v.is_number_unsigned()) {
        const uint64_t u = v.get<uint64_t>();
        if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
            throw PayloadError{"invalid value: integer `" + v.dump() + "`, expected i64"};
        }
        return static_cast<int64_t>(u);
    }
    // A fraction or an exponent makes a floating-point value, even when it is whole (2.0).
    if (!v.is_number_integer()) wrong_kind(v, "i64");
    return v.get<int64_t>();
}

std::string read_text(const Json& v) {
    if (!v.is_string()) wrong_kind(v, "a string");
    return v.get<std::string>();
}

bool read_boolean(const Json& v) {
    if (!v.is_boolean()) wrong_kind(v, "a boolean");
    return v.get<bool>();
}

// Items are read in order and the first bad one throws, abandoning the whole list. An empty array
// gives an empty vector.
template <class T, class Reader>
std::vector<T> read_sequence(const Json& v, Reader read) {
    if (!v.is_array()) wrong_kind(v, "a sequence");
    std::vector<T> out;
    out.reserve(v.size());
    for (const Json& item : v) out.push_back(read(item));
    return out;
}

// The entry's key becomes the map key as it stands. A JSON object holds each key once, so emplace
// has no earlier entry to meet.
template <class T, class Reader>
std::map<std::string, T> read_map(const Json& v, Reader read) {
    if (!v.is_object()) wrong_kind(v, "a map");
    std::map<std::string, T> out;
    for (auto it = v.begin(); it != v.end(); ++it) out.emplace(it.key(), read(it.value()));
    return out;
}

/// One key of a record. `alias` is a second name for the same field ("" when none).
struct Field {
    std::string_view key;
    std::string_view alias;
    bool required;
    bool null_is_absent;
    std::function<void(const Json&)> read;
};

constexpr bool kRequired = true;
constexpr bool kOptional = false;
constexpr bool kNullAbsent = true;
constexpr bool kNullFails = false;

/// Reads an object by `fields`: keys in ascending byte order (the order nlohmann::json keeps),
/// unknown keys passed over unexamined, the first failing value ending the whole reading, then
/// the first required field never met reported by its primary name.
void read_record(const Json& v, std::string_view record, std::initializer_list<Field> fields) {
    if (!v.is_object()) wrong_kind(v, "struct " + std::string(record));
    // One flag for each entry of `fields`, shared by its key and alias. The parsed object cannot
    // hold one key twice, so a duplicate here means both names were present: "holes" after
    // "drilledHoles" reports `drilledHoles`.
    std::vector<bool> met(fields.size(), false);
    for (auto it = v.begin(); it != v.end(); ++it) {
        const std::string& key = it.key();
        size_t index = 0;
        const Field* field = nullptr;
        for (const Field& f : fields) {
            if (key == f.key || (!f.alias.empty() && key == f.alias)) {
                field = &f;
                break;
            }
            ++index;
        }
        if (!field) continue;
        if (met[index]) throw PayloadError{"duplicate field `" + std::string(field->key) + "`"};
        // Set before the null test, so a null that counts as absent still marks its key as met
        // while the target keeps its default.
        met[index] = true;
        if (field->null_is_absent && it.value().is_null()) continue;
        field->read(it.value());
    }
    // Runs after all values have been read, so a wrong value is reported ahead of a missing key.
    // This pass follows the order of `fields`, not key order: with both parts and board missing,
    // `parts` is named.
    size_t index = 0;
    for (const Field& f : fields) {
        if (f.required && !met[index]) throw PayloadError{"missing field `" + std::string(f.key) + "`"};
        ++index;
    }
}

// The returned function holds a reference to `out`, so it must not outlive the record it fills;
// here it is used up within the same read_record call.
std::function<void(const Json&)> optional_number(std::optional<double>& out) {
    return [&out](const Json& j) { out = read_number(j); };
}

std::function<void(const Json&)> optional_boolean(std::optional<bool>& out) {
    return [&out](const Json& j) { out = read_boolean(j); };
}

// The sweep, arc centre and large-arc flag are stored independently; whether they agree with each
// other is not checked here.
BoardOutlinePoint read_outline_point(const Json& v) {
    BoardOutlinePoint p;
    read_record(v, "BoardOutlinePoint", {
        {"x", "", kRequired, kNullFails, [&](const Json& j) { p.x = read_number(j); }},
        {"y", "", kRequired, kNullFails, [&](const Json& j) { p.y = read_number(j); }},
        {"id", "", kRequired, kNullFails, [&](const Json& j) { p.id = read_integer(j); }},
        {"angle", "", kOptional, kNullAbsent, optional_number(p.angle)},
        {"arcCenterX", "", kOptional, kNullAbsent, optional_number(p.arc_center_x)},
        {"arcCenterY", "", kOptional, kNullAbsent, optional_number(p.arc_center_y)},
        {"largeArc", "", kOptional, kNullAbsent, optional_boolean(p.large_arc)},
    });
    return p;
}

// A footprint point's `id` (written by some readers) is not one of its keys here.
GeoPoint read_geo_point(const Json& v) {
    GeoPoint p;
    read_record(v, "GeoPoint", {
        {"x", "", kRequired, kNullFails, [&](const Json& j) { p.x = read_number(j); }},
        {"y", "", kRequired, kNullFails, [&](const Json& j) { p.y = read_number(j); }},
        {"angle", "", kOptional, kNullAbsent, optional_number(p.angle)},
        {"arcCenterX", "", kOptional, kNullAbsent, optional_number(p.arc_center_x)},
        {"arcCenterY", "", kOptional, kNullAbsent, optional_number(p.arc_center_y)},
        {"largeArc", "", kOptional, kNullAbsent, optional_boolean(p.large_arc)},
    });
    return p;
}

// `read_one` is applied to the points of each inner list. A loop with no points is accepted and
// kept as an empty loop.
template <class Point, class Reader>
std::vector<std::vector<Point>> read_loops(const Json& v, Reader read_one) {
    return read_sequence<std::vector<Point>>(v, [&](const Json& loop) { return read_sequence<Point>(loop, read_one); });
}

BoardHole read_hole(const Json& v) {
    BoardHole h;
    read_record(v, "BoardHole", {
        {"x", "", kRequired, kNullFails, [&](const Json& j) { h.x = read_number(j); }},
        {"y", "", kRequired, kNullFails, [&](const Json& j) { h.y = read_number(j); }},
        {"dia", "", kRequired, kNullFails, [&](const Json& j) { h.dia = read_number(j); }},
    });
    return h;
}

// Holes may be left out, which leaves the list empty, but a null there is an error. Zero or
// negative thickness is read as it stands.
PcbBoard read_board(const Json& v) {
    PcbBoard b;
    read_record(v, "PcbBoard", {
        {"outlineLoops", "", kRequired, kNullFails,
         [&](const Json& j) { b.outline_loops = read_loops<BoardOutlinePoint>(j, read_outline_point); }},
        {"drilledHoles", "holes", kOptional, kNullFails,
         [&](const Json& j) { b.drilled_holes = read_sequence<BoardHole>(j, read_hole); }},
        {"thicknessMm", "", kRequired, kNullFails, [&](const Json& j) { b.thickness_mm = read_number(j); }},
    });
    return b;
}

// No key is required, so an empty object is a valid part with all fields absent. A null geometry
// is absent too, while an empty list is present with no loops.
PartDefinition read_part(const Json& v) {
    PartDefinition p;
    read_record(v, "PartDefinition", {
        {"lengthMm", "", kOptional, kNullAbsent, [&](const Json& j) { p.length_mm = read_number(j); }},
        {"widthMm", "", kOptional, kNullAbsent, [&](const Json& j) { p.width_mm = read_number(j); }},
        {"heightMm", "", kOptional, kNullAbsent, [&](const Json& j) { p.height_mm = read_number(j); }},
        {"geometry", "", kOptional, kNullAbsent, [&](const Json& j) { p.geometry = read_loops<GeoPoint>(j, read_geo_point); }},
    });
    return p;
}

// The part id is not looked up among the parts, so an instance may name one that does not exist.
// The side text is not checked either; is_top_board_side gives it a meaning.
ComponentInstance read_instance(const Json& v) {
    ComponentInstance c;
    read_record(v, "ComponentInstance", {
        {"partId", "partNumber", kRequired, kNullFails, [&](const Json& j) { c.part_id = read_text(j); }},
        {"x", "", kRequired, kNullFails, [&](const Json& j) { c.x = read_number(j); }},
        {"y", "", kRequired, kNullFails, [&](const Json& j) { c.y = read_number(j); }},
        {"rotation", "", kRequired, kNullFails, [&](const Json& j) { c.rotation = read_number(j); }},
        {"side", "", kRequired, kNullFails, [&](const Json& j) { c.side = read_text(j); }},
        // Optional and tolerant: a height the export cannot use leaves the part's, rather than
        // refusing a board whose other components are sound.
        {"heightMm", "", kOptional, kNullAbsent,
         [&](const Json& j) {
             // Returning early leaves the height absent, the same result as for zero, a negative
             // or a non-finite number.
             if (!j.is_number()) return;
             const double h = j.get<double>();
             if (std::isfinite(h) && h > 0) c.height_mm = h;
         }},
    });
    return c;
}

// The two texts differ in strictness: a file name of the wrong kind ends the reading with an
// error, while a source format of the wrong kind is left absent.
ProjectMetadata read_metadata(const Json& v) {
    ProjectMetadata m;
    read_record(v, "ProjectMetadata", {
        {"sourceFileName", "", kOptional, kNullAbsent, [&](const Json& j) { m.source_file_name = read_text(j); }},
        {"sourceFormat", "", kOptional, kNullAbsent,
         [&](const Json& j) {
             if (j.is_string()) m.source_format = j.get<std::string>();
         }},
    });
    return m;
}

// Trimmed as the page's trim() does, so a side reads the same in the views and here.
std::string trimmed_lower(std::string_view text) { return ascii_lower(trim_page_white_space(text)); }

}  // namespace

// Compares whole words, so "B" and "BOTTOMS" count as top.
bool is_top_board_side(std::string_view side) {
    const std::string word = trimmed_lower(side);
    return word != "bottom" && word != "bot";
}

// An absent format is tested first, before it is dereferenced. The match is on the whole word, so
// "odb++" follows the IDF conventions.
bool uses_idf_footprint_placement(const std::optional<std::string>& source_format) {
    return !source_format || trimmed_lower(*source_format) != "odb";
}

Result<ProjectPayload> deserialize_project_payload(const nlohmann::json& value) {
    try {
        ProjectPayload payload;
        // The table lists parts first, but values are visited in key order: board, instances,
        // metadata, parts. A wrong board is therefore reported before wrong parts.
        read_record(value, "ProjectPayload", {
            {"parts", "", kRequired, kNullFails,
             [&](const Json& j) { payload.parts = read_map<PartDefinition>(j, read_part); }},
            {"instances", "", kRequired, kNullFails,
             [&](const Json& j) { payload.instances = read_map<ComponentInstance>(j, read_instance); }},
            {"board", "", kRequired, kNullFails, [&](const Json& j) { payload.board = read_board(j); }},
            {"metadata", "", kOptional, kNullAbsent, [&](const Json& j) { payload.metadata = read_metadata(j); }},
        });
        return payload;
    } catch (const PayloadError& e) {
        // Other exceptions, such as running out of memory, are not caught here and reach the
        // caller.
        return Error{e.message};
    }
}

}  // namespace tobrisk
