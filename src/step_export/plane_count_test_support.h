// The tests' own measure of a board drilled with overlapping holes, independent of the export:
// its area column by column and its pieces by filling a fine raster. Neither splits or chains
// any boundary.
#pragma once

#include <array>
#include <functional>
#include <utility>
#include <vector>

namespace tobrisk::testing {

/// A disc: centre x, centre y, radius.
using Disc = std::array<double, 3>;

/// The y-intervals (ascending, apart) where the vertical line at x lies in the board.
using BoardSpans = std::function<std::vector<std::pair<double, double>>(double x)>;

/// The board's area between x0 and x1 less the union of the discs: at each column's centre, the
/// spans' length less what the discs cover of them.
double area_outside_discs(double x0, double x1, const BoardSpans& spans, const std::vector<Disc>& discs, int columns = 200000);

/// The pieces that a raster of cells of size `cell` over the box finds in "inside the spans and
/// outside every disc", cells joined through their sides; pieces of fewer than `least` cells are
/// not counted.
size_t pieces_outside_discs(std::array<double, 4> box, double cell, const BoardSpans& spans, const std::vector<Disc>& discs, size_t least = 4);

}  // namespace tobrisk::testing
