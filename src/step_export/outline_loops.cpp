/*
 * Turns loops of points into plans of vertices, straight edges, arcs and full circles, and decides
 * which loop is the outer one and which way each wire must run. An arc's angle sits on the point
 * where the arc ends, so segments are read as a pair: the previous point and the current one.
 * Planning normalises the loops first, settles the outer one, then builds each plan and takes its
 * direction from the sign of the loop's area. Edge building and area measuring share the same
 * circle and sweep helpers, so they agree on an arc's shape; but a bad arc fails the plan, whereas
 * the area falls back to its chord.
 */
#include "step_export/outline_loops.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tobrisk::step {
namespace {

constexpr double kClosingTolerance = 1e-6;   // last point repeats the first
constexpr double kTiny = 1e-9;               // smallest radius, chord and 2·sin(angle/2)
constexpr double kMinArcAngle = 0.01;        // degrees; below is straight
constexpr double kFullCircleAngle = 359.9;   // degrees; a full-circle marker
// Points closer than this are one vertex to the kernel, which refuses an edge between them.
constexpr double kVertexTolerance = 1e-7;
constexpr double kTwoPi = 2 * std::numbers::pi;

double abs_angle(const GeoPoint& p) { return p.angle ? std::abs(*p.angle) : 0.0; }

// Full-circle angles are excluded because they describe a whole loop and not a segment: 90 is an
// arc, 0.005 counts as straight, and 359.95 is left to full_circle_marker.
bool is_arc(const GeoPoint& p) {
    double a = abs_angle(p);
    return a >= kMinArcAngle && a < kFullCircleAngle;
}

// Compares each axis separately, so points may be up to about 1.41 tolerances apart diagonally;
// same_vertex measures true distance.
bool coincide(double x0, double y0, double x1, double y1, double tolerance) {
    return std::abs(x1 - x0) <= tolerance && std::abs(y1 - y0) <= tolerance;
}

bool same_vertex(Point2 a, Point2 b) { return std::hypot(b.x - a.x, b.y - a.y) <= kVertexTolerance; }

/// Index of the point that makes the loop one full circle about the point before it.
std::optional<size_t> full_circle_marker(const std::vector<GeoPoint>& points) {
    for (size_t i = 0; i < points.size(); ++i) {
        if (points[i].angle && std::abs(*points[i].angle) >= kFullCircleAngle) {
            // The centre is the point before the marker, so a marker at index 0 has none.
            // Returning here ends the search even if a later point carries a marker, and every
            // index handed out is at least 1, which callers rely on when they read the point
            // before it.
            if (i == 0) return std::nullopt;
            return i;
        }
    }
    return std::nullopt;
}

// Signed angle in radians from the arc's start to (x, y), running in the direction given by the
// sign of `angle_deg`; its size comes from the end point, not from the angle. The difference of
// two atan2 results may have the wrong sign, so whole turns are added: from 170° to -170° with a
// positive angle, -340° becomes 20°.
double arc_sweep(const ArcCircle& c, double x, double y, double angle_deg) {
    double sweep = std::atan2(y - c.cy, x - c.cx) - c.start_angle;
    if (angle_deg > 0) {
        while (sweep <= 0) sweep += kTwoPi;
    } else {
        while (sweep >= 0) sweep -= kTwoPi;
    }
    return sweep;
}

// Shoelace sum, positive for counter-clockwise points. The modulo closes the polygon, so the first
// point need not be repeated. The unit square from (0, 0) sums to 2 and gives 1.
double polygon_area(const std::vector<Point2>& poly) {
    if (poly.size() < 3) return 0;
    double twice = 0;
    for (size_t i = 0; i < poly.size(); ++i) {
        const Point2& a = poly[i];
        const Point2& b = poly[(i + 1) % poly.size()];
        twice += a.x * b.y - b.x * a.y;
    }
    return twice / 2;
}

}  // namespace

std::string past_model_reach(const std::string& what) { return what + " reaches past 1000000 mm."; }

GeoPoint loop_point(double x, double y, std::optional<double> angle) {
    GeoPoint p;
    p.x = x;
    p.y = y;
    p.angle = angle;
    return p;
}

GeoPoint to_geo_point(const BoardOutlinePoint& p) {
    // Filled by position, so this order must match the field order of GeoPoint. The point's id is
    // not carried over, which is why select_outer_loop looks at ids before converting.
    return GeoPoint{p.x, p.y, p.angle, p.arc_center_x, p.arc_center_y, p.large_arc};
}

std::vector<GeoPoint> to_geo_points(const std::vector<BoardOutlinePoint>& loop) {
    std::vector<GeoPoint> out;
    out.reserve(loop.size());
    for (const auto& p : loop) out.push_back(to_geo_point(p));
    return out;
}

std::vector<GeoPoint> normalize_loop_points(std::vector<GeoPoint> points) {
    if (points.size() < 2) return points;
    const GeoPoint& first = points.front();
    const GeoPoint& last = points.back();
    // A last point that ends an arc stays even when it repeats the first, because dropping it
    // would lose the arc's angle and with it the closing segment.
    if (coincide(first.x, first.y, last.x, last.y, kClosingTolerance) && !is_arc(last)) points.pop_back();
    return points;
}

Result<ArcCircle> arc_from_angle(double x0, double y0, const GeoPoint& end, double angle_deg) {
    ArcCircle c;
    // A stored centre takes precedence over the angle. The radius is then measured from the start
    // point alone, so the end point is not checked to lie on the circle.
    if (end.arc_center_x && end.arc_center_y) {
        c.cx = *end.arc_center_x;
        c.cy = *end.arc_center_y;
        c.radius = std::hypot(x0 - c.cx, y0 - c.cy);
        if (c.radius <= kTiny) return make_error("Arc radius from center metadata is too small");
        c.start_angle = std::atan2(y0 - c.cy, x0 - c.cx);
        return c;
    }
    const double dx = end.x - x0;
    const double dy = end.y - y0;
    const double chord = std::hypot(dx, dy);
    if (chord <= kTiny) return make_error("Arc chord length is too small");
    // A chord is 2·r·sin(angle/2), so chord / s gives the radius. From (0, 0) to (1, 1) at 90°,
    // chord and s are both 1.414, the radius is 1 and the centre lands on (0, 1).
    const double s = 2 * std::sin(angle_deg * std::numbers::pi / 180 / 2);
    if (std::abs(s) <= kTiny) return make_error("Arc angle too close to zero");
    const double signed_radius = chord / s;
    c.radius = std::abs(signed_radius);
    // Distance from the chord's midpoint to the centre. Near 180° it approaches zero and rounding
    // can push the difference below it, which would make the root NaN without the clamp.
    const double d = std::sqrt(std::max(signed_radius * signed_radius - chord * chord / 4, 0.0));
    const double nx = -dy / chord;
    const double ny = dx / chord;
    // The centre lies left of the direction of travel for counter-clockwise arcs up to 180° and
    // for clockwise ones beyond it, otherwise right: 90 and -270 go left, -90 and 270 go right.
    const bool left = (angle_deg > 0 && angle_deg <= 180) || (angle_deg <= 0 && std::abs(angle_deg) > 180);
    const double k = left ? 1.0 : -1.0;
    c.cx = (x0 + end.x) / 2 + k * d * nx;
    c.cy = (y0 + end.y) / 2 + k * d * ny;
    c.start_angle = std::atan2(y0 - c.cy, x0 - c.cx);
    return c;
}

Result<LoopPlan> build_loop_edges(const std::vector<GeoPoint>& points) {
    LoopPlan plan;
    if (points.empty()) return make_error("Loop did not generate edges");
    // A marker anywhere after the first point makes the whole loop a circle; the other points are
    // then ignored.
    if (auto marker = full_circle_marker(points)) {
        const GeoPoint& centre = points[*marker - 1];
        const GeoPoint& start = points[*marker];
        if (std::hypot(start.x - centre.x, start.y - centre.y) <= kTiny) return make_error("Circle radius is too small");
        plan.full_circle = true;
        plan.circle_centre = {centre.x, centre.y};
        plan.circle_start = {start.x, start.y};
        return plan;
    }

    const GeoPoint& first = points.front();
    plan.vertices.push_back({first.x, first.y});
    for (size_t i = 1; i < points.size(); ++i) {
        const GeoPoint& prev = points[i - 1];
        const GeoPoint& p = points[i];
        const bool closes = i + 1 == points.size() && coincide(p.x, p.y, first.x, first.y, kClosingTolerance);
        // Taken from the planned vertices and not from `prev`, since repeated points are skipped
        // and add no vertex of their own.
        const Point2 from = plan.vertices.back();
        // A closing point within 1e-6 is snapped onto the first vertex, so the wire ends exactly
        // where it began.
        const Point2 to = closes ? plan.vertices.front() : Point2{p.x, p.y};
        PlannedSegment segment;
        if (is_arc(p)) {
            auto circle = arc_from_angle(prev.x, prev.y, p, *p.angle);
            if (!circle) return circle.error();
            // An arc cannot be skipped like a repeated straight point without losing its shape, so
            // the loop is refused.
            if (same_vertex(from, to)) return make_error("Arc start and end points coincide");
            const double sweep = arc_sweep(*circle, p.x, p.y, *p.angle);
            const double mid = circle->start_angle + sweep / 2;
            segment.arc_middle = Point2{circle->cx + circle->radius * std::cos(mid), circle->cy + circle->radius * std::sin(mid)};
        } else if (same_vertex(from, to)) {
            continue;  // a repeated point adds no edge; the loop goes on from the vertex it repeats
        }
        plan.segments.push_back(segment);
        if (!closes) plan.vertices.push_back(to);
    }
    // A last vertex on the first one is the first one: the last segment then closes the loop.
    if (plan.vertices.size() > 1 && same_vertex(plan.vertices.back(), plan.vertices.front())) plan.vertices.pop_back();
    if (plan.segments.empty()) return make_error("Loop did not generate edges");
    // Four corners without a repeat give four vertices but three segments; this fourth one
    // restores the rule of one segment per vertex.
    if (plan.segments.size() < plan.vertices.size()) plan.segments.push_back({});  // straight closing edge
    return plan;
}

double loop_signed_area(const std::vector<GeoPoint>& points) {
    if (points.size() < 2) return 0;
    std::vector<Point2> poly;
    if (auto marker = full_circle_marker(points)) {
        const GeoPoint& centre = points[*marker - 1];
        const GeoPoint& start = points[*marker];
        const double radius = std::hypot(start.x - centre.x, start.y - centre.y);
        if (radius > kTiny) {
            // The 48 points run counter-clockwise, so a full circle has positive area however it
            // was drawn. Radius 1 measures about 3.133 instead of 3.142.
            for (int k = 0; k < 48; ++k) {
                const double a = k / 48.0 * kTwoPi;
                poly.push_back({centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)});
            }
            return polygon_area(poly);
        }
        for (const auto& p : points) poly.push_back({p.x, p.y});
        return polygon_area(poly);
    }
    poly.push_back({points[0].x, points[0].y});
    for (size_t i = 1; i < points.size(); ++i) {
        const GeoPoint& prev = points[i - 1];
        const GeoPoint& p = points[i];
        if (!is_arc(p)) {
            poly.push_back({p.x, p.y});
            continue;
        }
        auto circle = arc_from_angle(prev.x, prev.y, p, *p.angle);
        // An arc without a usable circle counts as its chord, so an area is still returned;
        // build_loop_edges reports the same arc as an error.
        if (!circle) {
            poly.push_back({p.x, p.y});
            continue;
        }
        const double sweep = arc_sweep(*circle, p.x, p.y, *p.angle);
        // One step per 10° begun, with at least four: 90° takes 9 steps, 30° would take 3 and gets
        // 4. Stepping starts at j = 1 because the arc's start is already in the polygon.
        int steps = static_cast<int>(std::ceil(std::abs(*p.angle) / 10));
        if (steps < 5) steps = 4;
        for (int j = 1; j <= steps; ++j) {
            const double a = circle->start_angle + sweep * j / steps;
            poly.push_back({circle->cx + circle->radius * std::cos(a), circle->cy + circle->radius * std::sin(a)});
        }
    }
    return polygon_area(poly);
}

size_t select_outer_loop(const std::vector<std::vector<BoardOutlinePoint>>& loops) {
    for (size_t i = 0; i < loops.size(); ++i) {
        if (!loops[i].empty() && loops[i].front().id == 0) return i;
    }
    size_t best = 0;
    // Starting below zero lets a loop of zero area be chosen, and >= hands ties to the later loop.
    // An empty list yields index 0, so the caller must check the range.
    double best_area = -1;
    for (size_t i = 0; i < loops.size(); ++i) {
        const double area = std::abs(loop_signed_area(to_geo_points(loops[i])));
        if (area >= best_area) {
            best = i;
            best_area = area;
        }
    }
    return best;
}

size_t select_outer_part_loop(const std::vector<std::vector<GeoPoint>>& loops) {
    size_t best = 0;
    double best_area = -1;
    for (size_t i = 0; i < loops.size(); ++i) {
        const double area = std::abs(loop_signed_area(loops[i]));
        if (area >= best_area) {
            best = i;
            best_area = area;
        }
    }
    return best;
}

Result<std::vector<PlannedLoop>> plan_outline_loops(const std::vector<std::vector<GeoPoint>>& loops, size_t outer) {
    std::vector<std::vector<GeoPoint>> normalised;
    normalised.reserve(loops.size());
    for (const auto& loop : loops) normalised.push_back(normalize_loop_points(loop));
    // Without a usable outer loop the largest remaining loop bounds the face.
    if (outer >= normalised.size() || normalised[outer].size() < 2) {
        std::vector<std::vector<GeoPoint>> usable;
        // Short loops are emptied but keep their slot, so the index chosen here still refers to
        // the caller's list.
        for (const auto& loop : normalised) usable.push_back(loop.size() < 2 ? std::vector<GeoPoint>{} : loop);
        outer = select_outer_part_loop(usable);
    }
    std::vector<PlannedLoop> plans;
    for (size_t i = 0; i < normalised.size(); ++i) {
        const auto& points = normalised[i];
        if (points.size() < 2) continue;
        auto plan = build_loop_edges(points);
        if (!plan) return plan.error();
        plans.push_back({i, i == outer, std::move(*plan), wire_needs_reversal(i == outer, loop_signed_area(points))});
    }
    // Moves the outer loop to the front while the inner ones stay in input order; each plan
    // carries its original index, so it can still be matched to its source loop.
    std::stable_partition(plans.begin(), plans.end(), [](const PlannedLoop& p) { return p.outer; });
    return plans;
}

bool wire_needs_reversal(bool is_outer, double signed_area) {
    // A counter-clockwise 100 by 50 rectangle has area 5000: kept as an outer loop, reversed as a
    // cut-out. Zero area is left in point order either way.
    return is_outer ? signed_area < 0 : signed_area > 0;
}

}  // namespace tobrisk::step
