#include "step_export/solid_model.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <unordered_map>

#include <Standard_Failure.hxx>

#include "step_export/board_holes.h"
#include "step_export/component_placement.h"
#include "step_export/kernel_shapes.h"
#include "step_export/loop_polygons.h"
#include "step_export/step_text.h"

namespace tobrisk::step {
namespace {

constexpr double kTiny = 1e-9;

double positive_or(const std::optional<double>& value, double fallback) {
    return value && std::isfinite(*value) && *value > kTiny ? *value : fallback;
}

double part_height(const PartDefinition& part) { return positive_or(part.height_mm, 1.5); }

/// The outer loop and the loops inside it. Loops beside the outer one (the two rows of a pin
/// header) cannot be cut-outs of its face; kept, they failed the face and the part became a box
/// centred on its placement point instead of its footprint.
std::vector<std::vector<GeoPoint>> outer_and_enclosed_loops(const std::vector<std::vector<GeoPoint>>& loops) {
    const size_t outer = select_outer_part_loop(loops);
    const LoopPolygon outer_polygon = loop_polygon(loops[outer]);
    const auto inside = [&](const GeoPoint& p) { return polygon_contains(outer_polygon, {p.x, p.y}); };
    std::vector<std::vector<GeoPoint>> kept;
    for (size_t i = 0; i < loops.size(); ++i) {
        if (i == outer || std::all_of(loops[i].begin(), loops[i].end(), inside)) kept.push_back(loops[i]);
    }
    return kept;
}

// A profile of no area (two points and back, say) would give a solid of no volume.
std::optional<TopoDS_Shape> build_part_profile(const std::vector<std::vector<GeoPoint>>& loops, double height) {
    auto plans = plan_outline_loops(loops, select_outer_part_loop(loops));
    if (!plans || plans->empty()) return std::nullopt;
    auto wires = make_outline_wires(*plans);
    if (!wires) return std::nullopt;
    auto face = make_checked_face(*wires);
    if (!face || face_area(*face) <= kNoArea) return std::nullopt;
    auto solid = extrude_face(*face, height);
    if (!solid || !is_sound_solid(*solid)) return std::nullopt;
    return *solid;
}

std::optional<TopoDS_Shape> build_rectangular_part_solid(const PartDefinition& part, double height) {
    const double l = positive_or(part.length_mm, 2.0);
    const double w = positive_or(part.width_mm, 2.0);
    const std::vector<std::vector<GeoPoint>> rectangle = {
        {loop_point(-l / 2, -w / 2), loop_point(l / 2, -w / 2), loop_point(l / 2, w / 2), loop_point(-l / 2, w / 2)}};
    if (auto solid = build_part_profile(rectangle, height)) return *solid;
    auto box = make_centred_box(l, w, height);
    if (box && is_sound_solid(*box)) return *box;
    return std::nullopt;
}

std::string size_text(double mm) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", mm);
    return text;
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

namespace {

const std::string kFaceFailure = "Failed to build board face from outline: ";

/// The board's pieces from planned loops; failures are the kernel's, without the prefix.
Result<std::vector<TopoDS_Shape>> build_board_pieces(const PcbBoard& board, const std::vector<std::vector<GeoPoint>>& loops,
                                                     const std::vector<PlannedLoop>& plans) {
    auto wires = make_outline_wires(plans);
    if (!wires) return wires.error();

    // Cut-outs clear of everything become plain boundaries; the kernel's own check, whose cost
    // grows with the square of the boundary count, sees only the outer loop and the others.
    std::vector<LoopPolygon> polygons;
    polygons.reserve(loops.size());
    for (const auto& loop : loops) polygons.push_back(loop_polygon(loop));
    const OutlineIndex index(std::move(polygons), plans.front().index);
    const std::vector<bool> clear_cut_outs = index.clear_cut_outs();
    std::vector<TopoDS_Wire> checked;
    std::vector<TopoDS_Wire> plain;
    for (size_t i = 0; i < plans.size(); ++i) (clear_cut_outs[plans[i].index] ? plain : checked).push_back((*wires)[i]);
    auto checked_face = make_checked_face(checked);
    if (!checked_face) return checked_face.error();
    auto outline_face = add_clear_inner_wires(*checked_face, plain);
    if (!outline_face) return outline_face.error();
    if (face_area(*outline_face) <= kNoArea) return make_error("The outline encloses no area.");

    // Holes clear of the outline and of each other become boundaries of the face; the others
    // (overlapping each other, crossing a loop) are cut from the plate afterwards.
    const auto holes = distinct_holes(board.drilled_holes);
    const auto clear = holes_clear_of_outline(holes, index);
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
    if (!cut_face) return cut_face.error();
    const double thickness = board_thickness(board);
    std::vector<TopoDS_Shape> pieces;
    for (const TopoDS_Face& piece : cut_face->pieces) {
        auto face = add_clear_inner_wires(piece, cut_face->split ? holes_inside(piece, hole_wires) : hole_wires);
        if (!face) return face.error();
        auto solid = extrude_face(*face, thickness);
        if (!solid) return solid.error();
        if (!has_volume(*solid)) return make_error("The board of thickness " + size_text(thickness) + " mm cannot be modelled.");
        pieces.push_back(*solid);
    }
    return pieces;
}

}  // namespace

Result<std::vector<TopoDS_Shape>> build_board_solids(const PcbBoard& board) {
    if (board.outline_loops.empty()) return make_error("Board outline is empty");
    std::vector<std::vector<GeoPoint>> loops;
    loops.reserve(board.outline_loops.size());
    for (const auto& loop : board.outline_loops) loops.push_back(to_geo_points(loop));

    auto plans = plan_outline_loops(loops, select_outer_loop(board.outline_loops));
    if (!plans) return plans.error();
    if (plans->empty()) return make_error("Failed to derive valid board outline wires");
    try {
        auto pieces = build_board_pieces(board, loops, *plans);
        if (!pieces) return make_error(kFaceFailure + pieces.error().message);
        return pieces;
    } catch (const Standard_Failure& f) {
        return make_error(kFaceFailure + kernel_failure_text(f));
    }
}

Result<TopoDS_Shape> build_part_solid(const PartDefinition& part) {
    const double height = part_height(part);
    try {
        if (part.geometry && !part.geometry->empty()) {
            if (auto solid = build_part_profile(outer_and_enclosed_loops(*part.geometry), height)) return *solid;
        }
        if (auto solid = build_rectangular_part_solid(part, height)) return *solid;
    } catch (const Standard_Failure&) {
        // The kernel refused this part's shapes; the answer below names the size.
    }
    return make_error("its size (" + size_text(positive_or(part.length_mm, 2.0)) + " × " +
                      size_text(positive_or(part.width_mm, 2.0)) + " × " + size_text(height) + " mm) cannot be modelled");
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
    auto board = build_board_solids(payload.board);
    if (!board) return board.error();
    NamedSolids model;
    model.board_pieces = board->size();
    const std::string board_name = board_step_name(payload.metadata);
    for (auto& piece : *board) {
        model.solids.push_back(std::move(piece));
        model.names.push_back(board_name);
    }

    const double thickness = board_thickness(payload.board);
    const bool idf_rules = uses_idf_footprint_placement(payload.metadata ? payload.metadata->source_format : std::nullopt);
    // Instances of one part share its solid; only the placement differs.
    std::unordered_map<std::string, TopoDS_Shape> part_solids;
    for (const std::string& refdes : component_order(payload)) {
        const ComponentInstance& instance = payload.instances.at(refdes);
        auto part = payload.parts.find(instance.part_id);
        if (part == payload.parts.end()) continue;
        auto cached = part_solids.find(instance.part_id);
        if (cached == part_solids.end()) {
            auto solid = build_part_solid(part->second);
            if (!solid) return make_error("Failed to build the solid of component " + refdes + ": " + solid.error().message);
            cached = part_solids.emplace(instance.part_id, *solid).first;
        }
        auto placement = component_placement(instance, thickness, idf_rules);
        if (!placement) return make_error("Failed to place component " + refdes + ": " + placement.error().message);
        model.solids.push_back(place_solid(cached->second, *placement));
        model.names.push_back(sanitize_step_name(refdes));
    }
    return model;
}

}  // namespace tobrisk::step
