// Outline loops as the solid export reads them: which board loop is the outer one, which way a
// loop runs, and the straight, arc and full-circle segments a loop is made of. Pure geometry on
// millimetre coordinates in the plane z = 0; the modelling kernel turns the plan into a wire.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "step_export/project_payload.h"

namespace tobrisk::step {

/// How far from the origin (mm) any value of the model may reach. Past a kilometre the kernel's
/// 1e-7 mm tolerance is lost in a double's rounding: its checks read null curves, its cuts never
/// end and its solids lose their volume. A kilometre keeps a thousandfold margin over any board.
constexpr double kModelReachMm = 1e6;

/// Whether |value| is within the model's reach (NaN is not).
inline bool within_model_reach(double value) { return value >= -kModelReachMm && value <= kModelReachMm; }

/// "<what> reaches past 1000000 mm." — the refusal of a value past the model's reach.
std::string past_model_reach(const std::string& what);

struct Point2 {
    double x = 0;
    double y = 0;
};

/// The circle an arc segment lies on; `start_angle` (radians) points from the centre to the
/// segment's start.
struct ArcCircle {
    double cx = 0;
    double cy = 0;
    double radius = 0;
    double start_angle = 0;
};

/// One edge of a planned loop, from vertex i to vertex i + 1 (the last one back to vertex 0).
/// An arc carries the point halfway along it.
struct PlannedSegment {
    std::optional<Point2> arc_middle;
};

/// A loop as the kernel builds it: either one full circle, or vertices joined in order by the
/// segments (as many segments as vertices, the last closing onto the first vertex).
struct LoopPlan {
    bool full_circle = false;
    Point2 circle_centre;
    Point2 circle_start;
    std::vector<Point2> vertices;
    std::vector<PlannedSegment> segments;
};

/// A loop point at (x, y), straight unless an angle is given.
GeoPoint loop_point(double x, double y, std::optional<double> angle = std::nullopt);

GeoPoint to_geo_point(const BoardOutlinePoint& p);
std::vector<GeoPoint> to_geo_points(const std::vector<BoardOutlinePoint>& loop);

/// The loop without a repeated closing point (kept when that point ends an arc).
std::vector<GeoPoint> normalize_loop_points(std::vector<GeoPoint> points);

/// The circle of the arc from (x0, y0) to `end` sweeping `angle_deg`.
Result<ArcCircle> arc_from_angle(double x0, double y0, const GeoPoint& end, double angle_deg);

/// Plans the closed wire of a loop of at least two points.
Result<LoopPlan> build_loop_edges(const std::vector<GeoPoint>& points);

/// Signed area in mm², positive for a counter-clockwise loop; arcs are measured as polygons.
double loop_signed_area(const std::vector<GeoPoint>& points);

/// Index of the board's outer loop: the first whose first point has id 0, else the largest.
size_t select_outer_loop(const std::vector<std::vector<BoardOutlinePoint>>& loops);

/// Index of a part outline's outer loop: the largest by absolute area, ties to the later one.
size_t select_outer_part_loop(const std::vector<std::vector<GeoPoint>>& loops);

/// A board or part loop ready for the kernel: its index among the loops, its plan, and which
/// way it must run.
struct PlannedLoop {
    size_t index = 0;
    bool outer = false;
    LoopPlan plan;
    bool reverse = false;  // the wire built in point order runs the wrong way
};

/// Normalises and plans every loop of at least two points (shorter ones are skipped), the
/// outer one first: the loop at `outer`, or the largest usable one when that loop is too
/// short. The first planning failure is the answer; no usable loop gives an empty list.
Result<std::vector<PlannedLoop>> plan_outline_loops(const std::vector<std::vector<GeoPoint>>& loops, size_t outer);

/// Whether a wire built in point order must be reversed so that outer loops run
/// counter-clockwise and inner ones clockwise.
bool wire_needs_reversal(bool is_outer, double signed_area);

}  // namespace tobrisk::step
