// The board face worked out in the plane before the kernel sees it: the outline's region less
// the union of the drilled discs, as closed loops of straight and circular edges grouped into
// faces. Each circle is compared only with the circles and outline edges near it (a grid), so
// the work grows with the holes and their neighbours, not with their square, however much they
// overlap. Pure geometry on millimetre coordinates in the plane z = 0; no kernel.
#pragma once

#include <optional>
#include <vector>

#include "step_export/board_holes.h"
#include "step_export/outline_loops.h"

namespace tobrisk::step {

/// An edge from `from` to `to`: straight, or an arc of the circle about `centre` turning
/// `sweep` radians (positive counter-clockwise; ±2π for a whole circle, whose ends coincide).
struct RegionEdge {
    Point2 from;
    Point2 to;
    bool arc = false;
    Point2 centre;
    double radius = 0;
    double sweep = 0;
};

/// A closed loop: each edge ends where the next one starts, the last where the first starts.
using RegionLoop = std::vector<RegionEdge>;

/// One piece of the board: its outer loop counter-clockwise, its holes clockwise.
struct RegionFace {
    RegionLoop outer;
    std::vector<RegionLoop> holes;
    double area = 0;
};

/// Features closer than this (mm) cannot be told apart safely: two circles that touch within
/// it, a circle passing this close to an outline corner, two crossings this close on one
/// circle. The kernel joins points closer than 1e-7.
constexpr double kRegionTolerance = 1e-6;

/// The plan's loop as region edges, in the plan's order (a full circle turns counter-clockwise).
RegionLoop region_loop(const LoopPlan& plan);

/// The signed area of a loop in mm², positive when it runs counter-clockwise.
double region_loop_area(const RegionLoop& loop);

/// The pieces of the region inside the first outline loop and outside the others, less the
/// discs: largest first, each with the holes that lie in it; pieces of no area are left out, so
/// the list is empty when the discs take everything. The loops may run either way; they must
/// neither cross nor touch each other or themselves (the outline index's checks), and every
/// value must be within the model's reach. Nothing when the answer would rest on features
/// closer than kRegionTolerance (circles that touch, a circle through a corner, three circles
/// through one point, a circle on an outline arc): the caller then asks the kernel.
std::optional<std::vector<RegionFace>> board_region(const std::vector<RegionLoop>& outline, const std::vector<DrillCircle>& discs);

}  // namespace tobrisk::step
