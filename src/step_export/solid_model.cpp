#include "step_export/solid_model.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

#include "step_export/board_holes.h"
#include "step_export/component_placement.h"
#include "step_export/kernel_shapes.h"
#include "step_export/step_text.h"

namespace tobrisk::step {
namespace {

constexpr double kTiny = 1e-9;

double positive_or(const std::optional<double>& value, double fallback) {
    return value && std::isfinite(*value) && *value > kTiny ? *value : fallback;
}

double part_height(const PartDefinition& part) { return positive_or(part.height_mm, 1.5); }

/// Even-odd test against the loop's points (arcs as their chords); a full circle is its disc.
bool point_in_loop(const std::vector<GeoPoint>& loop, double x, double y) {
    for (size_t i = 1; i < loop.size(); ++i) {
        if (std::abs(loop[i].angle.value_or(0)) >= 359.9) {
            const GeoPoint& c = loop[i - 1];
            return std::hypot(x - c.x, y - c.y) < std::hypot(loop[i].x - c.x, loop[i].y - c.y);
        }
    }
    bool inside = false;
    for (size_t i = 0, j = loop.size() - 1; i < loop.size(); j = i++) {
        const GeoPoint& a = loop[i];
        const GeoPoint& b = loop[j];
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
}

/// The outer loop and the loops inside it. Loops beside the outer one (the two rows of a pin
/// header) cannot be cut-outs of its face; kept, they failed the face and the part became a box
/// centred on its placement point instead of its footprint.
std::vector<std::vector<GeoPoint>> outer_and_enclosed_loops(const std::vector<std::vector<GeoPoint>>& loops) {
    const size_t outer = select_outer_part_loop(loops);
    std::vector<std::vector<GeoPoint>> kept;
    for (size_t i = 0; i < loops.size(); ++i) {
        const auto inside = [&](const GeoPoint& p) { return point_in_loop(loops[outer], p.x, p.y); };
        if (i == outer || std::all_of(loops[i].begin(), loops[i].end(), inside)) kept.push_back(loops[i]);
    }
    return kept;
}

std::optional<TopoDS_Shape> build_part_profile(const std::vector<std::vector<GeoPoint>>& loops, double height) {
    const size_t outer = select_outer_part_loop(loops);
    auto wires = make_outline_wires(loops, outer);
    if (!wires || wires->empty()) return std::nullopt;
    auto face = make_checked_face(*wires);
    if (!face) return std::nullopt;
    auto solid = extrude_face(*face, height);
    if (!solid) return std::nullopt;
    return *solid;
}

TopoDS_Shape build_rectangular_part_solid(const PartDefinition& part, double height) {
    const double l = positive_or(part.length_mm, 2.0);
    const double w = positive_or(part.width_mm, 2.0);
    const std::vector<std::vector<GeoPoint>> rectangle = {
        {loop_point(-l / 2, -w / 2), loop_point(l / 2, -w / 2), loop_point(l / 2, w / 2), loop_point(-l / 2, w / 2)}};
    if (auto solid = build_part_profile(rectangle, height)) return *solid;
    return make_centred_box(l, w, height);
}

std::string ascii_lowered(const std::string& s) {
    std::string out = s;
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

}  // namespace

double board_thickness(const PcbBoard& board) {
    return std::isfinite(board.thickness_mm) && board.thickness_mm > kTiny ? board.thickness_mm : 1.6;
}

Result<TopoDS_Shape> build_board_solid(const PcbBoard& board) {
    if (board.outline_loops.empty()) return make_error("Board outline is empty");
    const double thickness = board_thickness(board);
    std::vector<std::vector<GeoPoint>> loops;
    loops.reserve(board.outline_loops.size());
    for (const auto& loop : board.outline_loops) loops.push_back(to_geo_points(loop));
    const size_t outer = select_outer_loop(board.outline_loops);

    auto outline = make_outline_wires(loops, outer);
    if (!outline) return outline.error();
    if (outline->empty()) return make_error("Failed to derive valid board outline wires");

    auto outline_face = make_checked_face(*outline);
    if (!outline_face) return make_error("Failed to build board face from outline: " + outline_face.error().message);

    // Holes clear of the outline and of each other become boundaries of the face; the others
    // (overlapping each other, crossing a loop) are cut from the plate afterwards.
    const auto holes = distinct_holes(board.drilled_holes);
    const auto clear = holes_clear_of_outline(holes, loops, outer);
    std::vector<TopoDS_Wire> hole_wires;
    std::vector<std::array<double, 3>> cut;
    for (size_t i = 0; i < holes.size(); ++i) {
        const auto& h = holes[i];
        if (clear[i]) {
            if (auto wire = make_hole_wire(h.x, h.y, h.radius)) {
                hole_wires.push_back(*wire);
                continue;
            }
        }
        cut.push_back({h.x, h.y, h.radius});
    }
    // The few holes that touch something are cut first, from the outline alone (the cut's cost
    // grows with every boundary the face has); the clear ones then become plain boundaries.
    auto cut_face = cut_holes(*outline_face, cut);
    if (!cut_face) return make_error("Failed to build board face from outline: " + cut_face.error().message);
    auto face = add_clear_inner_wires(cut_face->face, cut_face->split ? holes_inside(cut_face->face, hole_wires) : hole_wires);
    if (!face) return make_error("Failed to build board face from outline: " + face.error().message);
    auto board_solid = extrude_face(*face, thickness);
    if (!board_solid) return make_error("Failed to build board face from outline: " + board_solid.error().message);
    return *board_solid;
}

TopoDS_Shape build_part_solid(const PartDefinition& part) {
    const double height = part_height(part);
    if (part.geometry && !part.geometry->empty()) {
        if (auto solid = build_part_profile(outer_and_enclosed_loops(*part.geometry), height)) return *solid;
    }
    return build_rectangular_part_solid(part, height);
}

std::vector<std::string> component_order(const ProjectPayload& payload) {
    std::vector<std::pair<std::string, std::string>> keyed;
    keyed.reserve(payload.instances.size());
    for (const auto& [refdes, _] : payload.instances) keyed.emplace_back(ascii_lowered(refdes), refdes);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> out;
    out.reserve(keyed.size());
    for (auto& [_, refdes] : keyed) out.push_back(std::move(refdes));
    return out;
}

Result<NamedSolids> build_step_solids(const ProjectPayload& payload) {
    auto board = build_board_solid(payload.board);
    if (!board) return board.error();
    NamedSolids model;
    model.solids.push_back(*board);
    model.names.push_back(board_step_name(payload.metadata));

    const double thickness = board_thickness(payload.board);
    const bool idf_rules = uses_idf_footprint_placement(payload.metadata ? payload.metadata->source_format : std::nullopt);
    // Instances of one part share its solid; only the placement differs.
    std::unordered_map<std::string, TopoDS_Shape> part_solids;
    for (const std::string& refdes : component_order(payload)) {
        const ComponentInstance& instance = payload.instances.at(refdes);
        auto part = payload.parts.find(instance.part_id);
        if (part == payload.parts.end()) continue;
        auto cached = part_solids.find(instance.part_id);
        if (cached == part_solids.end()) cached = part_solids.emplace(instance.part_id, build_part_solid(part->second)).first;
        model.solids.push_back(place_solid(cached->second, component_placement(instance, thickness, idf_rules)));
        model.names.push_back(sanitize_step_name(refdes));
    }
    return model;
}

}  // namespace tobrisk::step
