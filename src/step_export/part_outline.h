// A package outline as the solid export models it: each loop repaired where a layout tool drew
// it so that no face can follow it (repeated points, points on a straight run, zero-width slits
// that run out along a line and back), then grouped into islands, each with the holes inside it.
// Pure geometry in the part's own frame; no kernel.
#pragma once

#include <optional>
#include <vector>

#include "step_export/loop_polygons.h"
#include "step_export/outline_loops.h"

namespace tobrisk::step {

/// The loop with its repeated points, its points on a straight run between their neighbours and
/// its zero-width slits removed, split where it runs along one straight edge there and back (a
/// bridge of no width between two areas) and where it passes one point twice (two areas that
/// touch at a corner). Arcs and full circles are kept as they are; a loop
/// that bounds nothing once repaired gives no loop.
std::vector<std::vector<GeoPoint>> repair_part_loop(const std::vector<GeoPoint>& loop);

/// One separate piece of a package: its outer loop and the loops that are holes in it.
struct PartIsland {
    std::vector<std::vector<GeoPoint>> loops;  // the outer loop first
};

/// The loops grouped by nesting: a loop inside an even number of others (none included) is an
/// island's outer loop; one inside an odd number is a hole of the smallest island around it.
/// Loops of no area are left out.
std::vector<PartIsland> part_islands(const std::vector<std::vector<GeoPoint>>& loops);

/// The extent of the loops in their own frame, arcs by their bulge and full circles whole;
/// nothing when no loop has a finite point.
std::optional<Box> loops_extent(const std::vector<std::vector<GeoPoint>>& loops);

}  // namespace tobrisk::step
