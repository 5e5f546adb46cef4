// The board's drilled holes as the solid takes them: one per distinct position and size, and
// whether each one can be a plain boundary of the board face. A hole that overlaps another or
// touches an outline loop cannot (the face would be invalid); it is cut from the face instead.
#pragma once

#include <string>
#include <vector>

#include "step_export/outline_loops.h"
#include "step_export/project_payload.h"

namespace tobrisk::step {

class OutlineIndex;

struct DrillCircle {
    double x = 0;
    double y = 0;
    double radius = 0;
};

/// "x,y,dia" with three decimals each: holes with the same key are one hole.
std::string hole_key(const BoardHole& hole);

/// The first hole of each key, in list order; holes of diameter ≤ 1e-9 are left out.
std::vector<DrillCircle> distinct_holes(const std::vector<BoardHole>& holes);

/// Holes closer than this (mm) to lying inside the others are one hole with them: the micron
/// to which hole keys tell holes apart. Circles that run this close together over a stretch
/// cannot be cut apart in the plane, and the kernel's cut of them took seconds and made faces it
/// then refused.
constexpr double kHoleMergeTolerance = 1e-3;

/// The holes without those that the others cover to within kHoleMergeTolerance (the same hole
/// drilled again a fraction of a micron off, or a cluster of such repeats), in the given order.
/// A hole is left out only where every point of it lies within the tolerance of a hole kept.
std::vector<DrillCircle> merge_coincident_holes(const std::vector<DrillCircle>& holes);

/// Holes that overlap or touch, directly or through others (a hole alone is a group of one),
/// and whether every hole of the group lies inside the outer loop, outside every other loop and
/// clear of every loop's boundary. Each group is worked on its own, so the cost of overlapping
/// holes grows with the size of their groups, not with the square of the board's holes.
struct HoleGroup {
    std::vector<size_t> holes;  // indices, ascending
    bool clear_of_outline = true;
};
std::vector<HoleGroup> hole_groups(const std::vector<DrillCircle>& holes, const OutlineIndex& outline);

}  // namespace tobrisk::step
