// Outline loops as polygons with a known slack, and a uniform grid over boxes: the means by
// which the board's holes and cut-outs are tested against each other in near-linear time
// before the modelling kernel sees them (its own face checks compare every boundary with
// every other one). Internal to this folder; no kernel.
#pragma once

#include <cstdint>
#include <vector>

#include "step_export/outline_loops.h"

namespace tobrisk::step {

/// Clearance two boundaries keep before they count as touching.
constexpr double kBoundaryClearance = 1e-3;

struct Box {
    double x0 = 0;
    double y0 = 0;
    double x1 = 0;
    double y1 = 0;

    Box grown(double by) const { return {x0 - by, y0 - by, x1 + by, y1 + by}; }
    bool contains(const Box& b) const { return b.x0 >= x0 && b.y0 >= y0 && b.x1 <= x1 && b.y1 <= y1; }
};

/// A loop walked as a closed polygon: arcs in 5° steps, a full circle in 72. Segment k runs
/// from point k to point k + 1 (the last one back to point 0).
struct LoopPolygon {
    std::vector<Point2> points;
    std::vector<double> slack;  // per segment, how far it may lie from the true loop (0 on a line)
    Box box;
};

LoopPolygon loop_polygon(const std::vector<GeoPoint>& loop);

/// Whether `p` lies inside the polygon (even-odd rule).
bool polygon_contains(const LoopPolygon& poly, Point2 p);

double distance_to_segment(Point2 p, Point2 a, Point2 b);

/// The shortest distance between two segments.
double segment_distance(Point2 a, Point2 b, Point2 c, Point2 d);

/// Boxes binned into square cells, so that the boxes near a given one are found by visiting a
/// few cells. The cell size follows the item count over the extent, so each cell holds a few.
class BoxGrid {
public:
    BoxGrid(const Box& extent, size_t expected_items);

    void insert(uint32_t id, const Box& box);

    /// Calls `visit(id)` once for each inserted box whose cells meet `box` (a superset of the
    /// boxes that overlap it).
    template <class Visit>
    void for_each_near(const Box& box, Visit&& visit) const {
        ++m_stamp;
        const auto [cx0, cy0, cx1, cy1] = cell_range(box);
        for (size_t cy = cy0; cy <= cy1; ++cy) {
            for (size_t cx = cx0; cx <= cx1; ++cx) {
                for (uint32_t id : m_cells[cy * m_columns + cx]) {
                    if (m_seen[id] == m_stamp) continue;
                    m_seen[id] = m_stamp;
                    visit(id);
                }
            }
        }
    }

private:
    struct CellRange {
        size_t x0, y0, x1, y1;
    };
    CellRange cell_range(const Box& box) const;

    Box m_extent;
    double m_cell = 1;
    size_t m_columns = 1;
    size_t m_rows = 1;
    std::vector<std::vector<uint32_t>> m_cells;
    mutable std::vector<uint32_t> m_seen;  // per id, the query that last visited it
    mutable uint32_t m_stamp = 0;
};

/// The board's loops as polygons with both grids built over them: each polygon segment
/// (grown by its slack and the clearance), and each cut-out's box.
class OutlineIndex {
public:
    OutlineIndex(std::vector<LoopPolygon> polygons, size_t outer);

    /// For each loop but the outer one: true when it can be a plain inner boundary of the board
    /// face with no further check: it crosses or touches neither itself, nor the outer loop,
    /// nor any other loop, and lies inside the outer loop and outside every other cut-out (and
    /// holds none). The others are left to the kernel's face check.
    std::vector<bool> clear_cut_outs() const;

    /// Whether the loop neither crosses nor touches itself (its arcs' slack included), so that
    /// the kernel's own check of it can be spared. A loop that bounds nothing is not simple.
    bool loop_is_simple(size_t loop) const;

    /// Whether a hole lies inside the outer loop, outside every cut-out and clear of every
    /// loop's boundary. Loops of fewer than three polygon points bound nothing and are passed.
    bool hole_clear(Point2 centre, double radius) const;

private:
    struct Segment {
        uint32_t loop;
        uint32_t index;
    };
    std::pair<Point2, Point2> ends(const Segment& s) const;
    /// Two segments of one loop that come close enough for the kernel to find them touching.
    bool touch_within_loop(const Segment& s, const Segment& t) const;
    bool bounds_area(size_t loop) const { return m_polygons[loop].points.size() >= 3; }

    std::vector<LoopPolygon> m_polygons;
    size_t m_outer;
    std::vector<Segment> m_segments;
    double m_most_slack = 0;
    BoxGrid m_segment_grid;
    BoxGrid m_loop_grid;
};

}  // namespace tobrisk::step
