// The board's drilled holes as the solid takes them: one per distinct position and size, and
// whether each one can be a plain boundary of the board face. A hole that overlaps another or
// touches an outline loop cannot (the face would be invalid); it is cut from the face instead.
#pragma once

#include <string>
#include <vector>

#include "step_export/outline_loops.h"
#include "workspace/project_payload.h"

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
