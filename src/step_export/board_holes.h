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

/// For each hole: true when it lies inside the outer loop, outside every other loop, clear of
/// every loop's boundary and of every other hole.
std::vector<bool> holes_clear_of_outline(const std::vector<DrillCircle>& holes, const OutlineIndex& outline);

}  // namespace tobrisk::step
