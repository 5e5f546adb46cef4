/*
 * Flattens outline loops into polygons and uses these to tell which cut-outs and holes can be
 * plain inner boundaries of the board face. Each polygon segment carries a slack, the furthest the
 * true curve can lie from its chord, and the distance tests add it, so a close case counts as
 * touching. OutlineIndex files the segments and the boxes of the cut-outs in two grids when it is
 * built. Its queries take nearby candidates from a grid and then measure them exactly, which
 * avoids comparing every pair.
 */
#include "step_export/loop_polygons.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace tobrisk::step {
namespace {

constexpr double kPi = std::numbers::pi;
// Two segments of one loop that come closer than this (beyond their slack) may cross in the
// kernel's eyes; it joins points closer than 1e-7.
constexpr double kSelfClearance = 1e-6;

// Positive when b lies to the left of the line from o to a, negative to the right, and 0 when the
// three are in line.
double cross(Point2 o, Point2 a, Point2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// slack[i] belongs to the segment from point i to point i + 1. The first point ends no segment, so
// the slack passed with it is dropped; close_polygon adds the one for the closing segment, after
// which both lists have the same length.
void add_point(LoopPolygon& poly, Point2 p, double slack_before) {
    if (!poly.points.empty()) poly.slack.push_back(slack_before);
    poly.points.push_back(p);
}

void close_polygon(LoopPolygon& poly, double closing_slack) {
    if (poly.points.empty()) return;
    // A loop whose last segment ends on its first point (a closing arc) closes there.
    if (poly.points.size() > 2 && std::hypot(poly.points.back().x - poly.points.front().x, poly.points.back().y - poly.points.front().y) <= 1e-7) {
        // The repeated point goes, and the slack of the segment that led to it becomes the closing
        // one. Points A, B, C, A with slacks 0, 0, 0.01 become A, B, C with slacks 0, 0, 0.01.
        poly.points.pop_back();
        closing_slack = poly.slack.back();
        poly.slack.pop_back();
    }
    poly.slack.push_back(closing_slack);
    const double inf = std::numeric_limits<double>::infinity();
    poly.box = {inf, inf, -inf, -inf};
    for (Point2 p : poly.points) {
        poly.box.x0 = std::min(poly.box.x0, p.x);
        poly.box.y0 = std::min(poly.box.y0, p.y);
        poly.box.x1 = std::max(poly.box.x1, p.x);
        poly.box.y1 = std::max(poly.box.y1, p.y);
    }
    // An arc can bulge beyond its chords, so the box grows by the largest slack to hold the true
    // curve as well.
    const double most = *std::max_element(poly.slack.begin(), poly.slack.end());
    poly.box = poly.box.grown(most);
}

Box segment_box(Point2 a, Point2 b) { return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)}; }

}  // namespace

// A point's angle describes the arc that leads to it from the point before. Arcs become chords of
// at most about 5°, and a loop without points gives an empty polygon.
LoopPolygon loop_polygon(const std::vector<GeoPoint>& loop) {
    LoopPolygon poly;
    const auto points = normalize_loop_points(loop);
    if (points.empty()) return poly;
    add_point(poly, {points[0].x, points[0].y}, 0);
    for (size_t i = 1; i < points.size(); ++i) {
        const GeoPoint& prev = points[i - 1];
        const GeoPoint& p = points[i];
        const double a = p.angle ? std::abs(*p.angle) : 0;
        if (a >= 359.9) {
            // A full circle: the loop is that circle.
            const double r = std::hypot(p.x - prev.x, p.y - prev.y);
            // 72 chords of 5° each stray by r·(1 − cos 2.5°): about 0.0095 mm for a radius of 10
            // mm.
            const double slack = r * (1 - std::cos(kPi / 72));
            // The previous point is the centre and this one lies on the circle. Points gathered so
            // far are thrown away and later ones are not read.
            poly = {};
            for (int k = 0; k < 72; ++k) {
                const double t = k * 2 * kPi / 72;
                add_point(poly, {prev.x + r * std::cos(t), prev.y + r * std::sin(t)}, slack);
            }
            close_polygon(poly, slack);
            return poly;
        }
        std::optional<ArcCircle> circle;
        // An angle below 0.01° is taken as straight, and so is an arc for which no circle can be
        // worked out.
        if (a >= 0.01) {
            if (auto c = arc_from_angle(prev.x, prev.y, p, *p.angle)) circle = *c;
        }
        if (!circle) {
            add_point(poly, {p.x, p.y}, 0);
            continue;
        }
        // The difference of two directions can have the wrong sign or miss a turn, so it is
        // shifted by whole turns until it agrees with the angle's sign. From 170° to −170° with a
        // positive angle, −340° becomes 20°. Equal directions give a full turn, not zero.
        double sweep = std::atan2(p.y - circle->cy, p.x - circle->cx) - circle->start_angle;
        if (*p.angle > 0) {
            while (sweep <= 0) sweep += 2 * kPi;
        } else {
            while (sweep >= 0) sweep -= 2 * kPi;
        }
        // The chord of a 5° step lies within r·(1 − cos 2.5°) of the arc.
        const int steps = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / (5 * kPi / 180))));
        // The slack follows the step really used: a sweep of 12° takes 3 steps of 4°, so it is
        // r·(1 − cos 2°).
        const double slack = circle->radius * (1 - std::cos(std::abs(sweep) / steps / 2));
        for (int j = 1; j <= steps; ++j) {
            const double t = circle->start_angle + sweep * j / steps;
            add_point(poly, {circle->cx + circle->radius * std::cos(t), circle->cy + circle->radius * std::sin(t)}, slack);
        }
    }
    close_polygon(poly, 0);
    return poly;
}

// Counts the edges crossed by a ray towards +x; an odd number means inside. Comparing with > at
// both ends counts a corner on the ray once and skips horizontal edges, so the division is never
// by zero. A point on the boundary may fall either way, so callers measure distances separately.
bool polygon_contains(const LoopPolygon& poly, Point2 p) {
    bool in = false;
    const auto& v = poly.points;
    if (v.empty()) return false;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
        if ((v[i].y > p.y) != (v[j].y > p.y) && p.x < (v[j].x - v[i].x) * (p.y - v[i].y) / (v[j].y - v[i].y) + v[i].x) in = !in;
    }
    return in;
}

double distance_to_segment(Point2 p, Point2 a, Point2 b) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    // A segment of no length has no direction to project on; t = 0 then measures to its single
    // point.
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

double segment_distance(Point2 a, Point2 b, Point2 c, Point2 d) {
    const double d1 = cross(a, b, c);
    const double d2 = cross(a, b, d);
    const double d3 = cross(c, d, a);
    const double d4 = cross(c, d, b);
    // Only a true crossing is caught here. When an end lies on the other segment, or all points
    // are in line, a product of signs is not strict and the end-point distances below give the 0.
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return 0;
    return std::min({distance_to_segment(c, a, b), distance_to_segment(d, a, b), distance_to_segment(a, c, d),
                     distance_to_segment(b, c, d)});
}

BoxGrid::BoxGrid(const Box& extent, size_t expected_items) : m_extent(extent) {
    const double w = extent.x1 - extent.x0;
    const double h = extent.y1 - extent.y0;
    const double n = static_cast<double>(std::max<size_t>(expected_items, 1));
    double cell = std::sqrt(w * h / n);
    // The square root aims at one item per cell: 100 × 50 mm with 50 items gives 10 mm cells, 11
    // columns and 6 rows. For a thin or flat extent it would approach 0, so w / n and h / n keep
    // the number of columns and rows near n.
    cell = std::max({cell, w / n, h / n});
    if (std::isfinite(cell) && cell > 0) {
        m_cell = cell;
        // At most about one cell per item (plus a row and a column of rounding).
        m_columns = static_cast<size_t>(std::min(n + 1, std::floor(w / cell) + 1));
        m_rows = static_cast<size_t>(std::min(n + 1, std::floor(h / cell) + 1));
    }
    m_cells.resize(m_columns * m_rows);
}

BoxGrid::CellRange BoxGrid::cell_range(const Box& box) const {
    auto cell_of = [this](double v, double origin, size_t count) {
        const double c = std::floor((v - origin) / m_cell);
        if (!(c > 0)) return size_t{0};  // NaN included
        // The comparison is made before the conversion, since a huge double does not fit a size_t.
        // Values beyond the extent land in the edge cells, so boxes outside it are still filed and
        // found.
        return c >= static_cast<double>(count - 1) ? count - 1 : static_cast<size_t>(c);
    };
    return {cell_of(box.x0, m_extent.x0, m_columns), cell_of(box.y0, m_extent.y0, m_rows),
            cell_of(box.x1, m_extent.x0, m_columns), cell_of(box.y1, m_extent.y0, m_rows)};
}

// An item is listed in every cell its box overlaps, so a large one appears several times. Ids
// index m_seen directly and should stay dense.
void BoxGrid::insert(uint32_t id, const Box& box) {
    if (id >= m_seen.size()) m_seen.resize(id + 1, 0);
    const auto [cx0, cy0, cx1, cy1] = cell_range(box);
    for (size_t cy = cy0; cy <= cy1; ++cy) {
        for (size_t cx = cx0; cx <= cx1; ++cx) m_cells[cy * m_columns + cx].push_back(id);
    }
}

namespace {

Box extent_of(const std::vector<LoopPolygon>& polygons) {
    const double inf = std::numeric_limits<double>::infinity();
    Box extent{inf, inf, -inf, -inf};
    for (const auto& poly : polygons) {
        if (poly.points.empty()) continue;
        extent = {std::min(extent.x0, poly.box.x0), std::min(extent.y0, poly.box.y0), std::max(extent.x1, poly.box.x1),
                  std::max(extent.y1, poly.box.y1)};
    }
    // Without any points the limits are still inside out, and an empty box is returned in their
    // place.
    return extent.x0 <= extent.x1 ? extent.grown(kBoundaryClearance) : Box{};
}

size_t segment_count(const std::vector<LoopPolygon>& polygons) {
    size_t count = 0;
    // A closed polygon has as many segments as points; one point alone has none. The constructor
    // skips the same polygons, so this count matches what it inserts.
    for (const auto& poly : polygons) count += poly.points.size() >= 2 ? poly.points.size() : 0;
    return count;
}

}  // namespace

// The grids read their extent from m_polygons, not from the parameter, which has been moved from
// by then; m_polygons must therefore be initialised first.
OutlineIndex::OutlineIndex(std::vector<LoopPolygon> polygons, size_t outer)
    : m_polygons(std::move(polygons)),
      m_outer(outer),
      m_segment_grid(extent_of(m_polygons), segment_count(m_polygons)),
      m_loop_grid(extent_of(m_polygons), m_polygons.size()) {
    m_segments.reserve(segment_count(m_polygons));
    for (size_t i = 0; i < m_polygons.size(); ++i) {
        const LoopPolygon& poly = m_polygons[i];
        if (poly.points.size() < 2) continue;
        for (size_t k = 0; k < poly.points.size(); ++k) {
            const Segment s{static_cast<uint32_t>(i), static_cast<uint32_t>(k)};
            const auto [a, b] = ends(s);
            // The id is the index the segment gets on the next line. Both stored and queried boxes
            // are grown by their own slack and the clearance, so two segments close enough to
            // touch have boxes that meet.
            m_segment_grid.insert(static_cast<uint32_t>(m_segments.size()), segment_box(a, b).grown(poly.slack[k] + kBoundaryClearance));
            m_segments.push_back(s);
            m_most_slack = std::max(m_most_slack, poly.slack[k]);
        }
        // The outer loop stays out of this grid: it holds every proper cut-out and would make each
        // look nested.
        if (i != m_outer && bounds_area(i)) m_loop_grid.insert(static_cast<uint32_t>(i), poly.box);
    }
}

std::pair<Point2, Point2> OutlineIndex::ends(const Segment& s) const {
    const auto& pts = m_polygons[s.loop].points;
    return {pts[s.index], pts[(s.index + 1) % pts.size()]};
}

// Expects two segments of the same loop with s before t; the callers keep this by passing over ids
// not above their own.
bool OutlineIndex::touch_within_loop(const Segment& s, const Segment& t) const {
    const auto [a, b] = ends(s);
    const auto [c, d] = ends(t);
    const double limit = m_polygons[s.loop].slack[s.index] + m_polygons[t.loop].slack[t.index] + kSelfClearance;
    // Neighbours share a point, so only a turn back onto the other counts.
    const size_t m = m_polygons[s.loop].points.size();
    const bool s_before_t = t.index == s.index + 1;
    if (s_before_t || (s.index == 0 && t.index + 1 == m)) {
        // Neighbours are always at distance 0, so only the ends they do not share are measured.
        // Going (0, 0), (10, 0), (5, 0), the far end (5, 0) lies on the first segment and counts
        // as a touch.
        const Point2 s_far = s_before_t ? a : b;
        const Point2 t_far = s_before_t ? d : c;
        return distance_to_segment(t_far, a, b) <= limit || distance_to_segment(s_far, c, d) <= limit;
    }
    return segment_distance(a, b, c, d) <= limit;
}

bool OutlineIndex::loop_is_simple(size_t loop) const {
    // An unknown loop, or one that bounds_area refuses, is answered as not simple.
    if (loop >= m_polygons.size() || !bounds_area(loop)) return false;
    bool simple = true;
    for (uint32_t id = 0; id < m_segments.size() && simple; ++id) {
        const Segment& s = m_segments[id];
        if (s.loop != loop) continue;
        const auto [a, b] = ends(s);
        m_segment_grid.for_each_near(segment_box(a, b).grown(m_polygons[loop].slack[s.index] + kBoundaryClearance), [&](uint32_t other) {
            if (!simple || other <= id || m_segments[other].loop != loop) return;
            if (touch_within_loop(s, m_segments[other])) simple = false;
        });
    }
    return simple;
}

// Every cut-out with an area starts as clear and is struck off at the first doubt; nothing sets it
// back. Without a usable outer loop no cut-out is clear.
std::vector<bool> OutlineIndex::clear_cut_outs() const {
    const size_t n = m_polygons.size();
    std::vector<bool> clear(n, false);
    if (m_outer >= n || !bounds_area(m_outer)) return clear;
    for (size_t i = 0; i < n; ++i) clear[i] = i != m_outer && bounds_area(i);
    auto doubt = [&](uint32_t loop) {
        if (loop != m_outer) clear[loop] = false;
    };

    // Boundaries that cross or touch, each loop's own included.
    for (uint32_t id = 0; id < m_segments.size(); ++id) {
        const Segment& s = m_segments[id];
        const auto [a, b] = ends(s);
        const double s_slack = m_polygons[s.loop].slack[s.index];
        m_segment_grid.for_each_near(segment_box(a, b).grown(s_slack + kBoundaryClearance), [&](uint32_t other) {
            if (other <= id) return;
            const Segment& t = m_segments[other];
            // The outer loop's entry is false from the start, so its own self-crossings are
            // skipped here; loop_is_simple answers for those. Its segments are still compared with
            // cut-outs that are clear.
            if (!clear[s.loop] && !clear[t.loop]) return;  // nothing left to learn
            const auto [c, d] = ends(t);
            const double slack = s_slack + m_polygons[t.loop].slack[t.index];
            if (s.loop != t.loop) {
                if (segment_distance(a, b, c, d) <= slack + kBoundaryClearance) {
                    doubt(s.loop);
                    doubt(t.loop);
                }
                return;
            }
            if (touch_within_loop(s, t)) doubt(s.loop);
        });
    }

    // Cut-outs outside the outer loop, or nested in one another.
    for (uint32_t i = 0; i < n; ++i) {
        if (i == m_outer || !bounds_area(i)) continue;
        const LoopPolygon& a = m_polygons[i];
        // One point decides for the whole loop, because cut-outs that cross the outer boundary
        // were struck off above.
        if (clear[i] && !polygon_contains(m_polygons[m_outer], a.points.front())) clear[i] = false;
        m_loop_grid.for_each_near(a.box, [&](uint32_t j) {
            if (j <= i || (!clear[i] && !clear[j])) return;
            const LoopPolygon& b = m_polygons[j];
            // The box comparison is cheap and rules out most pairs before the point test. Both
            // loops of a nested pair are struck off, the enclosing one too.
            if ((a.box.contains(b.box) && polygon_contains(a, b.points.front())) ||
                (b.box.contains(a.box) && polygon_contains(b, a.points.front()))) {
                clear[i] = false;
                clear[j] = false;
            }
        });
    }
    return clear;
}

// A hole is clear when its centre lies in the board, outside the cut-outs, and its rim keeps its
// distance from the boundaries. Overlaps with other holes are not looked at. If the outer loop is
// unusable, the first test is skipped.
bool OutlineIndex::hole_clear(Point2 centre, double radius) const {
    if (m_outer < m_polygons.size() && bounds_area(m_outer) && !polygon_contains(m_polygons[m_outer], centre)) return false;
    bool clear = true;
    m_loop_grid.for_each_near(Box{centre.x, centre.y, centre.x, centre.y}, [&](uint32_t loop) {
        if (clear && polygon_contains(m_polygons[loop], centre)) clear = false;
    });
    if (!clear) return false;
    // A segment's slack is known only once it is found, so the search uses the largest of all; the
    // final test then uses the segment's own.
    const double reach = radius + m_most_slack + kBoundaryClearance;
    m_segment_grid.for_each_near(Box{centre.x, centre.y, centre.x, centre.y}.grown(reach), [&](uint32_t id) {
        if (!clear) return;
        const Segment& s = m_segments[id];
        if (!bounds_area(s.loop)) return;
        const auto [a, b] = ends(s);
        if (distance_to_segment(centre, a, b) <= radius + m_polygons[s.loop].slack[s.index] + kBoundaryClearance) clear = false;
    });
    return clear;
}

}  // namespace tobrisk::step
