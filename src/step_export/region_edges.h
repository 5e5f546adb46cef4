// Measures on region edges (straight runs and circle arcs): positions along them, their boxes,
// distances, and the even-odd test of a point against a set of them. Internal to this folder.
#pragma once

#include <vector>

#include "step_export/board_region.h"
#include "step_export/loop_polygons.h"

namespace tobrisk::step {

/// The edge's length in mm.
double edge_length(const RegionEdge& e);

/// The point at arc length `s` from the edge's start.
Point2 edge_point(const RegionEdge& e, double s);

/// The arc length from the edge's start to the point `p`, taken to lie on the edge's line or
/// circle; for an arc, the turn from the start in the arc's own sense, in [0, 2π r).
double edge_position(const RegionEdge& e, Point2 p);

/// The same edge run the other way.
RegionEdge reversed(const RegionEdge& e);

/// The box around the edge (exact for arcs: ends and the extreme points it passes).
Box edge_box(const RegionEdge& e);

double distance_to_edge(Point2 p, const RegionEdge& e);

/// The signed area that the edge adds to its loop's (Green's formula, the arc's bulge included).
double edge_area_term(const RegionEdge& e);

/// Whether points lie inside a set of closed loops by the even-odd rule: a ray towards +x
/// counted against each edge cut into runs along which y only rises or only falls, binned into
/// horizontal bands so that a query meets only the runs of its band. Each run counts as
/// half-open in y, so a ray through a vertex shared by two edges counts it once.
class EvenOddTest {
public:
    explicit EvenOddTest(const std::vector<const RegionEdge*>& edges);
    bool inside(Point2 p) const;

private:
    struct Run {
        double y0, y1;  // the ends' y, in the edge's order
        double x0, x1;  // a straight run's ends' x
        bool arc;
        double cx, cy, r;
        bool right;  // an arc run on the circle's right half (x ≥ cx)
    };
    void add_run(const Run& run);
    bool crosses(const Run& run, Point2 p) const;

    std::vector<Run> m_runs;
    double m_y0 = 0;
    double m_band = 1;
    std::vector<std::vector<uint32_t>> m_bands;
};

}  // namespace tobrisk::step
