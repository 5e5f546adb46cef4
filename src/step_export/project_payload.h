// The native side's reading of a board project sent by the page for the solid export: only the
// fields the export uses, under the names of the page's record. Reading touches no solid
// modelling, file or window code.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.h"

namespace tobrisk {

/// One point of a board outline loop; `angle` is the signed sweep in degrees of the segment
/// that ends here (counter-clockwise positive).
struct BoardOutlinePoint {
    double x = 0;
    double y = 0;
    int64_t id = 0;
    std::optional<double> angle;
    std::optional<double> arc_center_x;
    std::optional<double> arc_center_y;
    std::optional<bool> large_arc;
};

/// One point of a part's footprint loop, in the part's own frame.
struct GeoPoint {
    double x = 0;
    double y = 0;
    std::optional<double> angle;
    std::optional<double> arc_center_x;
    std::optional<double> arc_center_y;
    std::optional<bool> large_arc;
};

struct BoardHole {
    double x = 0;
    double y = 0;
    double dia = 0;
};

struct PcbBoard {
    std::vector<std::vector<BoardOutlinePoint>> outline_loops;
    std::vector<BoardHole> drilled_holes;
    double thickness_mm = 0;
};

struct PartDefinition {
    std::optional<double> length_mm;
    std::optional<double> width_mm;
    std::optional<double> height_mm;
    std::optional<std::vector<std::vector<GeoPoint>>> geometry;
};

/// A placed component; its reference designator is its key in `ProjectPayload::instances`.
struct ComponentInstance {
    std::string part_id;
    double x = 0;
    double y = 0;
    double rotation = 0;
    std::string side;  // as sent, unchanged
    /// The component's own body height (mm) when it states one that is a positive finite number;
    /// absent otherwise, and the part's height stands.
    std::optional<double> height_mm;
};

struct ProjectMetadata {
    std::optional<std::string> source_file_name;
    /// "idf" or "odb" as the page wrote it; read only when it is a text, never a reason to fail,
    /// so that the solid places bottom-side footprints by the same rule as the views.
    std::optional<std::string> source_format;
};

struct ProjectPayload {
    std::map<std::string, PartDefinition> parts;           // by part id
    std::map<std::string, ComponentInstance> instances;    // by reference designator
    PcbBoard board;
    std::optional<ProjectMetadata> metadata;
};

/// Reads the page's project record. Keys are taken in ascending byte order and unknown keys are
/// passed over unread; the first problem ends the reading with a one-line error naming the key
/// (missing or duplicate) or what was found and what was expected.
Result<ProjectPayload> deserialize_project_payload(const nlohmann::json& value);

/// The one side rule of every output: only "BOTTOM" and "BOT" (surrounding blanks and ASCII
/// letter case ignored) are the bottom side; every other text, the empty one included, is top.
bool is_top_board_side(std::string_view side);

/// True for the IDF placement conventions: every source format but "odb" (blanks and ASCII
/// letter case ignored), an absent one included.
bool uses_idf_footprint_placement(const std::optional<std::string>& source_format);

}  // namespace tobrisk
