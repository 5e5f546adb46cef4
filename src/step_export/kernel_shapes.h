// The modelling kernel's side of the solid export: loop plans become wires, wires a checked
// planar face, faces solids. Internal to this folder; no other folder sees OpenCASCADE.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <TopoDS_Wire.hxx>

#include "common/result.h"
#include "step_export/board_region.h"
#include "step_export/component_placement.h"
#include "step_export/outline_loops.h"

class Standard_Failure;

namespace tobrisk::step {

/// The kernel's own description of a failure (its type name when it carries no message).
std::string kernel_failure_text(const Standard_Failure& failure);

/// The closed wire of a planned loop, running in the plan's order.
Result<TopoDS_Wire> make_loop_wire(const LoopPlan& plan);

/// A circle of radius `radius` about (x, y) made by one full turn of a vertex, running clockwise.
Result<TopoDS_Wire> make_hole_wire(double x, double y, double radius);

/// The wires of planned loops, each oriented (the outer one counter-clockwise, the others
/// clockwise), in the plans' order. A failure is the kernel's.
Result<std::vector<TopoDS_Wire>> make_outline_wires(const std::vector<PlannedLoop>& plans);

/// The planar face in z = 0 bounded by the wires (the first is the outer boundary), checked
/// by the kernel's analyser; a face it finds invalid answers the analyser's finding. Wires
/// reaching more than 1e6 mm from the origin are refused before the analyser sees them. The
/// analyser compares every vertex and edge with the whole face, so its cost grows with the square
/// of the boundary's points: `analyse` false spares it for wires already known to be sound.
Result<TopoDS_Face> make_checked_face(const std::vector<TopoDS_Wire>& wires, bool analyse = true);

/// The face with further inner boundaries that are known to lie inside it, clear of its other
/// boundaries and of each other (the analyser's pairwise checks grow with the square of the
/// boundary count, so boards with thousands of holes are not analysed hole by hole).
Result<TopoDS_Face> add_clear_inner_wires(const TopoDS_Face& face, const std::vector<TopoDS_Wire>& wires);

/// The face swept along (0, 0, height).
Result<TopoDS_Shape> extrude_face(const TopoDS_Face& face, double height);

/// The box from (−L/2, −W/2, 0) to (L/2, W/2, h).
Result<TopoDS_Shape> make_centred_box(double length, double width, double height);

/// A face whose area is not above this (mm²) encloses nothing: a square of 1 µm has 1e-6.
constexpr double kNoArea = 1e-12;

/// The area of a face in mm²; 0 when the kernel cannot measure it.
double face_area(const TopoDS_Face& face);

/// Whether the shape has a finite volume above 0.
bool has_volume(const TopoDS_Shape& shape);

/// Whether the shape has a volume and the kernel's analyser finds it valid. For small shapes
/// only: the analyser compares every boundary of a face with every other one.
bool is_sound_solid(const TopoDS_Shape& shape);

/// The same solid moved by a rigid placement; the geometry is shared, only its location changes.
TopoDS_Shape place_solid(const TopoDS_Shape& solid, const PlacementMatrix& m);

/// Removes the given discs (x, y, radius) from a planar face in z = 0. Used for holes that
/// overlap each other or cross a loop, which a face cannot hold as plain boundaries. Every
/// piece that remains is kept, the largest first. Discs reaching more than 1e6 mm from the
/// origin are refused, as in make_checked_face.
struct CutFace {
    std::vector<TopoDS_Face> pieces;
    bool split = false;  // the holes cut the face into more than one piece
};
Result<CutFace> cut_holes(const TopoDS_Face& face, const std::vector<std::array<double, 3>>& holes);

/// The planar face in z = 0 of a region piece worked out in the plane, with its holes, unchecked:
/// its loops are known to be closed and to meet neither themselves nor each other. Edges meeting
/// at a point share one vertex. Loops reaching past the model's reach are refused.
Result<TopoDS_Face> make_region_face(const RegionFace& piece);

/// For each wire, whether it lies inside the face (tested at a point of it).
std::vector<bool> wires_inside(const TopoDS_Face& face, const std::vector<TopoDS_Wire>& wires);

/// What a group of overlapping discs (x, y, radius) takes out of a board, cut from a small face
/// of its own around them so that the cut's cost follows the group's size, not the board's: the
/// wires that run round the group (inner boundaries for a face in z = 0 facing up), and the
/// faces that a ring of discs encloses. Discs past the model's reach are refused.
struct DiscGroupCut {
    std::vector<TopoDS_Wire> boundaries;
    std::vector<TopoDS_Face> islands;
};
Result<DiscGroupCut> cut_disc_group(const std::vector<std::array<double, 3>>& discs);

}  // namespace tobrisk::step
