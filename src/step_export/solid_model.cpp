#include "step_export/solid_model.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <utility>

#include <Standard_Failure.hxx>

#include "step_export/board_holes.h"
#include "step_export/board_region.h"
#include "step_export/component_placement.h"
#include "step_export/kernel_shapes.h"
#include "step_export/loop_polygons.h"
#include "step_export/part_outline.h"
#include "step_export/step_text.h"
#include "step_export/traced_arcs.h"

namespace tobrisk::step {
namespace {

constexpr double kTiny = 1e-9;

double positive_or(const std::optional<double>& value, double fallback) {
    return value && std::isfinite(*value) && *value > kTiny ? *value : fallback;
}

double part_height(const PartDefinition& part) { return positive_or(part.height_mm, 1.5); }

/// The loops as polygons, indexed for the near-linear checks.
OutlineIndex index_loops(const std::vector<std::vector<GeoPoint>>& loops, size_t outer) {
    std::vector<LoopPolygon> polygons;
    polygons.reserve(loops.size());
    for (const auto& loop : loops) polygons.push_back(loop_polygon(loop));
    return OutlineIndex(std::move(polygons), outer);
}

/// Whether the planned loops need no check by the kernel: the outer one touches nothing of
/// itself and every other one is a clear cut-out.
bool known_sound(const OutlineIndex& index, const std::vector<PlannedLoop>& plans, const std::vector<bool>& clear_cut_outs) {
    if (!index.loop_is_simple(plans.front().index)) return false;
    return std::all_of(plans.begin() + 1, plans.end(), [&](const PlannedLoop& p) { return clear_cut_outs[p.index]; });
}

// A profile of no area (two points and back, say) would give a solid of no volume.
std::optional<TopoDS_Shape> build_part_profile(const std::vector<std::vector<GeoPoint>>& loops, double height) {
    auto plans = plan_outline_loops(loops, select_outer_part_loop(loops));
    if (!plans || plans->empty()) return std::nullopt;
    auto wires = make_outline_wires(*plans);
    if (!wires) return std::nullopt;
    const OutlineIndex index = index_loops(loops, plans->front().index);
    const bool sound = known_sound(index, *plans, index.clear_cut_outs());
    auto face = make_checked_face(*wires, !sound);
    if (!face || face_area(*face) <= kNoArea) return std::nullopt;
    auto solid = extrude_face(*face, height);
    if (!solid || !(sound ? has_volume(*solid) : is_sound_solid(*solid))) return std::nullopt;
    return *solid;
}

/// The box from (x0, y0, 0) to (x1, y1, height): a rectangle profile, else the kernel's box.
std::optional<TopoDS_Shape> build_box_solid(const Box& box, double height) {
    const std::vector<std::vector<GeoPoint>> rectangle = {
        {loop_point(box.x0, box.y0), loop_point(box.x1, box.y0), loop_point(box.x1, box.y1), loop_point(box.x0, box.y1)}};
    if (auto solid = build_part_profile(rectangle, height)) return *solid;
    auto centred = make_centred_box(box.x1 - box.x0, box.y1 - box.y0, height);
    if (!centred || !is_sound_solid(*centred)) return std::nullopt;
    PlacementMatrix shift{{{1, 0, 0, (box.x0 + box.x1) / 2}, {0, 1, 0, (box.y0 + box.y1) / 2}, {0, 0, 1, 0}}};
    return place_solid(*centred, shift);
}

bool has_area(const Box& box) { return box.x1 - box.x0 > kTiny && box.y1 - box.y0 > kTiny; }

/// Every island of the outline as a solid; an island the kernel cannot follow stands as its own
/// bounding box. Nothing when no loop of the outline bounds an area.
PartBody build_outline_body(const std::vector<std::vector<GeoPoint>>& geometry, double height) {
    std::vector<std::vector<GeoPoint>> repaired;
    for (const auto& loop : geometry) {
        for (auto& piece : repair_part_loop(loop)) repaired.push_back(std::move(piece));
    }
    PartBody body;
    for (const PartIsland& island : part_islands(repaired)) {
        if (auto solid = build_part_profile(island.loops, height)) {
            body.solids.push_back(*solid);
            continue;
        }
        body.boxed = true;
        const auto extent = loops_extent({island.loops.front()});
        if (!extent || !has_area(*extent)) continue;
        if (auto box = build_box_solid(*extent, height)) body.solids.push_back(*box);
    }
    return body;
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

/// One separate piece of the board's outline: its loops, and which of them is its outer one.
struct BoardIsland {
    std::vector<std::vector<GeoPoint>> loops;
    size_t outer = 0;
};

/// The board's loops as islands. A loop that touches itself is repaired as a part outline is
/// (a zero-width slit goes, a zero-width bridge or a point passed twice splits it): a face
/// cannot follow it, and the kernel's solid of it was refused by the kernel's own check. When the
/// outer loop splits, each of its pieces is an island with the cut-outs that lie inside it
/// (one inside none goes with the largest, whose face then refuses it by name). A loop the
/// repair cannot keep, or whose segments cannot be built, stays as it was, to be refused.
std::vector<BoardIsland> board_islands(const std::vector<std::vector<GeoPoint>>& loops, size_t outer) {
    const OutlineIndex index = index_loops(loops, outer);
    std::vector<std::vector<GeoPoint>> repaired;
    std::vector<size_t> outer_pieces;
    for (size_t i = 0; i < loops.size(); ++i) {
        std::vector<std::vector<GeoPoint>> pieces;
        // A loop whose own segments cannot be built keeps its failure (an arc of no chord).
        if (!index.loop_is_simple(i) && build_loop_edges(normalize_loop_points(loops[i]))) pieces = repair_part_loop(loops[i]);
        if (pieces.empty()) pieces = {loops[i]};
        for (auto& piece : pieces) {
            if (i == outer) outer_pieces.push_back(repaired.size());
            repaired.push_back(std::move(piece));
        }
    }
    if (outer_pieces.size() <= 1) return {{std::move(repaired), outer_pieces.empty() ? outer : outer_pieces.front()}};
    std::stable_sort(outer_pieces.begin(), outer_pieces.end(), [&](size_t a, size_t b) {
        return std::abs(loop_signed_area(repaired[a])) > std::abs(loop_signed_area(repaired[b]));
    });
    std::vector<BoardIsland> islands;
    std::vector<LoopPolygon> polygons;
    for (size_t p : outer_pieces) {
        islands.push_back({{repaired[p]}, 0});
        polygons.push_back(loop_polygon(repaired[p]));
    }
    for (size_t i = 0; i < repaired.size(); ++i) {
        if (std::find(outer_pieces.begin(), outer_pieces.end(), i) != outer_pieces.end() || repaired[i].empty()) continue;
        const Point2 probe{repaired[i].front().x, repaired[i].front().y};
        size_t owner = 0;
        for (size_t k = 0; k < polygons.size(); ++k) {
            if (polygon_contains(polygons[k], probe)) {
                owner = k;
                break;
            }
        }
        islands[owner].loops.push_back(repaired[i]);
    }
    return islands;
}

// Each step is a few times the plane work's tolerance, and the two are not multiples of each
// other, so that what a first step leaves touching the second does not.
constexpr double kHoleGrowthSteps[] = {3 * kRegionTolerance, 11 * kRegionTolerance};

/// The board's holes as the face takes them: boundaries of the face, islands that rings of
/// holes enclose, and the discs left to cut from the face itself.
struct BoardHolePlan {
    std::vector<TopoDS_Wire> boundaries;
    std::vector<TopoDS_Face> islands;
    std::vector<std::array<double, 3>> cut;
};

/// Whether the board's prism of a face that has an area has a volume. Only a sweep not far
/// above the kernel's 1e-7 mm tolerance can lose it; measuring every other one walked each of an
/// outline's side faces once more (an eighth of the export of an outline of 8,000 points).
bool prism_has_volume(const TopoDS_Shape& solid, double thickness) { return thickness >= 1e-3 || has_volume(solid); }

/// A hole clear of the outline and of the others becomes a boundary of the face as it is. A
/// group of overlapping holes clear of the outline is cut on a face of its own and its outline
/// becomes one boundary; only groups that touch an outline loop are cut from the board's face,
/// whose cut grows with the square of the boundaries it holds.
Result<BoardHolePlan> plan_board_holes(const std::vector<DrillCircle>& holes, const std::vector<HoleGroup>& groups) {
    BoardHolePlan plan;
    for (const HoleGroup& group : groups) {
        std::vector<std::array<double, 3>> discs;
        for (size_t h : group.holes) discs.push_back({holes[h].x, holes[h].y, holes[h].radius});
        if (group.clear_of_outline && discs.size() == 1) {
            if (auto wire = make_hole_wire(discs[0][0], discs[0][1], discs[0][2])) {
                plan.boundaries.push_back(*wire);
                continue;
            }
        } else if (group.clear_of_outline) {
            auto cut = cut_disc_group(discs);
            if (!cut) return cut.error();
            plan.boundaries.insert(plan.boundaries.end(), cut->boundaries.begin(), cut->boundaries.end());
            plan.islands.insert(plan.islands.end(), cut->islands.begin(), cut->islands.end());
            continue;
        }
        plan.cut.insert(plan.cut.end(), discs.begin(), discs.end());
    }
    return plan;
}

/// The board's pieces with the holes taken out in the plane (board_region), every piece's face
/// built at once from its loops: holes that overlap or cross the outline are not cut one by one
/// by the kernel, whose cut of a thousand overlapping holes took a minute. Nothing when the plane
/// work cannot decide, a disc is past the model's reach, or the kernel's face disagrees with the
/// area worked out: the kernel's own cut then decides.
std::optional<Result<std::vector<TopoDS_Shape>>> region_board_pieces(const std::vector<PlannedLoop>& plans,
                                                                       const std::vector<DrillCircle>& holes, double thickness) {
    for (const DrillCircle& h : holes) {
        if (!within_model_reach(h.x - h.radius) || !within_model_reach(h.x + h.radius) || !within_model_reach(h.y - h.radius) ||
            !within_model_reach(h.y + h.radius)) {
            return std::nullopt;
        }
    }
    std::vector<RegionLoop> outline;
    outline.reserve(plans.size());
    for (const PlannedLoop& loop : plans) outline.push_back(region_loop(loop.plan));
    auto region = board_region(outline, holes);
    // Holes that touch each other or the outline within the tolerance (two 6 mm holes 5.9999999
    // mm apart) cannot be told apart from holes that cross or stay clear, and the kernel's cut of
    // them made solids its own check refuses. Drilled a few nanometres wider they clearly cross,
    // which leaves a notch where the board would have kept a sliver of no width.
    for (double grown : kHoleGrowthSteps) {
        if (region) break;
        std::vector<DrillCircle> wider = holes;
        for (DrillCircle& h : wider) h.radius += grown;
        region = board_region(outline, wider);
    }
    if (!region) return std::nullopt;
    if (region->empty()) return Result<std::vector<TopoDS_Shape>>(make_error("The holes remove the whole board."));
    std::vector<TopoDS_Shape> pieces;
    for (const RegionFace& piece : *region) {
        auto face = make_region_face(piece);
        if (!face || std::abs(face_area(*face) - piece.area) > 1e-6 * std::max(1.0, piece.area)) return std::nullopt;
        auto solid = extrude_face(*face, thickness);
        if (!solid || !prism_has_volume(*solid, thickness)) return std::nullopt;
        pieces.push_back(*solid);
    }
    return Result<std::vector<TopoDS_Shape>>(std::move(pieces));
}

/// The board's pieces from planned loops; failures are the kernel's, without the prefix.
Result<std::vector<TopoDS_Shape>> build_board_pieces(const PcbBoard& board, const std::vector<std::vector<GeoPoint>>& loops,
                                                     const std::vector<PlannedLoop>& plans) {
    auto wires = make_outline_wires(plans);
    if (!wires) return wires.error();

    // Cut-outs clear of everything become plain boundaries; the kernel's own check, whose cost
    // grows with the square of the boundary count, sees only the outer loop and the others.
    const OutlineIndex index = index_loops(loops, plans.front().index);
    const std::vector<bool> clear_cut_outs = index.clear_cut_outs();
    std::vector<TopoDS_Wire> checked;
    std::vector<TopoDS_Wire> plain;
    for (size_t i = 0; i < plans.size(); ++i) (i > 0 && clear_cut_outs[plans[i].index] ? plain : checked).push_back((*wires)[i]);
    // An outer loop that touches nothing of itself, with no doubtful cut-out, needs no analyser.
    auto checked_face = make_checked_face(checked, !known_sound(index, plans, clear_cut_outs));
    if (!checked_face) return checked_face.error();
    auto outline_face = add_clear_inner_wires(*checked_face, plain);
    if (!outline_face) return outline_face.error();
    if (face_area(*outline_face) <= kNoArea) return make_error("The outline encloses no area.");

    const auto drilled = merge_coincident_holes(distinct_holes(board.drilled_holes));
    const auto groups = hole_groups(drilled, index);
    const bool all_plain = std::all_of(groups.begin(), groups.end(), [](const HoleGroup& g) { return g.clear_of_outline && g.holes.size() == 1; });
    if (!all_plain && known_sound(index, plans, clear_cut_outs)) {
        if (auto pieces = region_board_pieces(plans, drilled, board_thickness(board))) return *pieces;
    }
    auto holes = plan_board_holes(drilled, groups);
    if (!holes) return holes.error();
    // The few holes that touch something are cut first, from the outline alone (the cut's cost
    // grows with every boundary the face has); the others then become plain boundaries.
    auto cut_face = cut_holes(*outline_face, holes->cut);
    if (!cut_face) return cut_face.error();
    const double thickness = board_thickness(board);
    std::vector<TopoDS_Shape> pieces;
    auto add_piece = [&](const TopoDS_Face& face) -> Status {
        auto solid = extrude_face(face, thickness);
        if (!solid) return solid.error();
        if (!prism_has_volume(*solid, thickness)) return make_error("The board of thickness " + size_text(thickness) + " mm cannot be modelled.");
        pieces.push_back(*solid);
        return ok_status();
    };
    // Where there is more than one piece, each takes the boundaries that lie inside it; those
    // inside an island that a ring of holes encloses are the island's alone.
    const std::vector<TopoDS_Wire>& boundaries = holes->boundaries;
    std::vector<bool> taken(boundaries.size(), false);
    auto boundaries_in = [&](const TopoDS_Face& face, bool test) {
        const std::vector<bool> inside = test ? wires_inside(face, boundaries) : std::vector<bool>(boundaries.size(), true);
        std::vector<TopoDS_Wire> out;
        for (size_t i = 0; i < boundaries.size(); ++i) {
            if (inside[i] && !taken[i]) out.push_back(boundaries[i]);
            if (inside[i]) taken[i] = true;
        }
        return out;
    };
    std::vector<TopoDS_Face> islands;
    for (const TopoDS_Face& island : holes->islands) {
        auto face = add_clear_inner_wires(island, boundaries_in(island, true));
        if (!face) return face.error();
        islands.push_back(*face);
    }
    const bool split = cut_face->split || !islands.empty();
    for (const TopoDS_Face& piece : cut_face->pieces) {
        auto face = add_clear_inner_wires(piece, boundaries_in(piece, split));
        if (!face) return face.error();
        if (auto added = add_piece(*face); !added) return added.error();
    }
    for (const TopoDS_Face& island : islands) {
        if (auto added = add_piece(island); !added) return added.error();
    }
    return pieces;
}

}  // namespace

Result<std::vector<TopoDS_Shape>> build_board_solids(const PcbBoard& board) {
    if (board.outline_loops.empty()) return make_error("Board outline is empty");
    if (!within_model_reach(board_thickness(board))) {
        return make_error(past_model_reach("The board thickness of " + size_text(board.thickness_mm) + " mm"));
    }
    std::vector<std::vector<GeoPoint>> loops;
    loops.reserve(board.outline_loops.size());
    // A round board traced point by point is modelled round.
    for (const auto& loop : board.outline_loops) loops.push_back(fit_traced_arcs(to_geo_points(loop)));

    std::vector<Result<std::vector<TopoDS_Shape>>> built;
    for (const BoardIsland& island : board_islands(loops, select_outer_loop(board.outline_loops))) {
        auto plans = plan_outline_loops(island.loops, island.outer);
        if (!plans) return plans.error();
        if (plans->empty()) return make_error("Failed to derive valid board outline wires");
        try {
            auto pieces = build_board_pieces(board, island.loops, *plans);
            if (!pieces) return make_error(kFaceFailure + pieces.error().message);
            built.push_back(std::move(pieces));
        } catch (const Standard_Failure& f) {
            return make_error(kFaceFailure + kernel_failure_text(f));
        }
    }
    std::vector<TopoDS_Shape> pieces;
    for (auto& island : built) pieces.insert(pieces.end(), island->begin(), island->end());
    return pieces;
}

double component_height(const ComponentInstance& instance, const PartDefinition& part) {
    return positive_or(instance.height_mm, part_height(part));
}

Result<PartBody> build_part_body(const PartDefinition& part, double height) {
    if (!within_model_reach(height)) return make_error(past_model_reach("The height of " + size_text(height) + " mm"));
    const bool has_outline = part.geometry && !part.geometry->empty();
    const double l = positive_or(part.length_mm, 2.0);
    const double w = positive_or(part.width_mm, 2.0);
    try {
        if (has_outline) {
            const auto extent = loops_extent(*part.geometry);
            if (extent && !(within_model_reach(extent->x0) && within_model_reach(extent->y0) && within_model_reach(extent->x1) &&
                            within_model_reach(extent->y1))) {
                return make_error(past_model_reach("The outline"));
            }
            PartBody body = build_outline_body(*part.geometry, height);
            if (!body.solids.empty()) return body;
            // No island could be modelled, not even as a box: the outline's extent stands in,
            // where it has an area.
            if (extent && has_area(*extent)) {
                if (auto box = build_box_solid(*extent, height)) return PartBody{{*box}, true};
            }
        }
        for (auto [what, size] : {std::pair{"The length of ", l}, std::pair{"The width of ", w}}) {
            if (!within_model_reach(size)) return make_error(past_model_reach(what + size_text(size) + " mm"));
        }
        // Without an outline that bounds anything, the part's length and width, centred.
        if (auto box = build_box_solid({-l / 2, -w / 2, l / 2, w / 2}, height)) return PartBody{{*box}, has_outline};
    } catch (const Standard_Failure&) {
        // The kernel refused this part's shapes; the answer below names the size.
    }
    return make_error("its size (" + size_text(l) + " × " + size_text(w) + " × " + size_text(height) + " mm) cannot be modelled");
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

Result<NamedSolids> build_step_solids(const ProjectPayload& payload, const StepExportCancelled& cancelled) {
    const auto stop = [&cancelled] { return cancelled && cancelled(); };
    if (stop()) return make_error(kStepExportCancelledText);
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
    // Instances of one part and height share its solids; only the placement differs.
    std::map<std::pair<std::string, double>, PartBody> part_bodies;
    for (const std::string& refdes : component_order(payload)) {
        if (stop()) return make_error(kStepExportCancelledText);
        const ComponentInstance& instance = payload.instances.at(refdes);
        auto part = payload.parts.find(instance.part_id);
        if (part == payload.parts.end()) continue;
        const double height = component_height(instance, part->second);
        auto cached = part_bodies.find({instance.part_id, height});
        if (cached == part_bodies.end()) {
            auto body = build_part_body(part->second, height);
            if (!body) return make_error("Failed to build the solid of component " + refdes + ": " + body.error().message);
            cached = part_bodies.emplace(std::pair{instance.part_id, height}, std::move(*body)).first;
        }
        auto placement = component_placement(instance, thickness, idf_rules);
        if (!placement) return make_error("Failed to place component " + refdes + ": " + placement.error().message);
        // Every island under the component's one name.
        for (const TopoDS_Shape& solid : cached->second.solids) {
            model.solids.push_back(place_solid(solid, *placement));
            model.names.push_back(sanitize_step_name(refdes));
        }
        if (cached->second.boxed) {
            ++model.boxed_components;
            model.boxed_names.push_back(refdes);
        }
    }
    return model;
}

}  // namespace tobrisk::step
