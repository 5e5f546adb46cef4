/*
 * Measures straight and arc edges by arc length from their start, and tests points against closed
 * loops of them. An arc's positions come from its start angle and the sign of its sweep, positive
 * being counter-clockwise; its box and the even-odd test both cut it at the circle's extreme
 * points. EvenOddTest sorts its runs into bands once, when built, and each query then reads a
 * single band.
 */
#include "step_export/region_edges.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tobrisk::step {
namespace {

constexpr double kPi = std::numbers::pi;

double start_angle(const RegionEdge& e) { return std::atan2(e.from.y - e.centre.y, e.from.x - e.centre.x); }

/// The turn (radians) the arc takes from its start to the point on its circle at `angle`.
double turn_to(const RegionEdge& e, double angle) {
    // A clockwise arc measures the other way: from a start at π/2, the point at angle 0 is a turn
    // of π/2.
    double d = e.sweep > 0 ? angle - start_angle(e) : start_angle(e) - angle;
    d = std::fmod(d, 2 * kPi);
    // fmod keeps the sign of its first argument, so a negative turn is brought up by one full
    // circle.
    if (d < 0) d += 2 * kPi;
    return d;
}

/// The arc positions of the circle's four extreme points (top, left, bottom, right) that the
/// arc passes strictly between its ends, in order along it.
std::vector<double> extreme_positions(const RegionEdge& e) {
    std::vector<double> out;
    const double length = edge_length(e);
    for (int k = 0; k < 4; ++k) {
        const double s = turn_to(e, k * kPi / 2) * e.radius;
        if (s > 0 && s < length) out.push_back(s);
    }
    std::sort(out.begin(), out.end());
    return out;
}

Point2 extreme_point(const RegionEdge& e, double s) {
    // Exactly on an axis through the centre, so that the runs meeting there agree on it.
    const Point2 p = edge_point(e, s);
    const double dx = p.x - e.centre.x, dy = p.y - e.centre.y;
    // The larger offset tells which axis the rounded point belongs to; the other coordinate is
    // then taken from the centre itself.
    if (std::abs(dx) > std::abs(dy)) return {e.centre.x + (dx > 0 ? e.radius : -e.radius), e.centre.y};
    return {e.centre.x, e.centre.y + (dy > 0 ? e.radius : -e.radius)};
}

}  // namespace

double edge_length(const RegionEdge& e) {
    return e.arc ? std::abs(e.sweep) * e.radius : std::hypot(e.to.x - e.from.x, e.to.y - e.from.y);
}

Point2 edge_point(const RegionEdge& e, double s) {
    if (!e.arc) {
        const double length = edge_length(e);
        const double t = length > 0 ? s / length : 0;
        return {e.from.x + (e.to.x - e.from.x) * t, e.from.y + (e.to.y - e.from.y) * t};
    }
    const double a = start_angle(e) + (e.sweep > 0 ? s : -s) / e.radius;
    return {e.centre.x + e.radius * std::cos(a), e.centre.y + e.radius * std::sin(a)};
}

double edge_position(const RegionEdge& e, Point2 p) {
    if (!e.arc) {
        const double length = edge_length(e);
        if (!(length > 0)) return 0;
        // Projection onto the edge's direction, not clamped: a point before the start gives a
        // negative position, one past the end more than the length.
        return ((p.x - e.from.x) * (e.to.x - e.from.x) + (p.y - e.from.y) * (e.to.y - e.from.y)) / length;
    }
    return turn_to(e, std::atan2(p.y - e.centre.y, p.x - e.centre.x)) * e.radius;
}

RegionEdge reversed(const RegionEdge& e) {
    RegionEdge r = e;
    std::swap(r.from, r.to);
    r.sweep = -e.sweep;
    return r;
}

Box edge_box(const RegionEdge& e) {
    Box box{std::min(e.from.x, e.to.x), std::min(e.from.y, e.to.y), std::max(e.from.x, e.to.x), std::max(e.from.y, e.to.y)};
    if (!e.arc) return box;
    for (double s : extreme_positions(e)) {
        const Point2 p = extreme_point(e, s);
        box = {std::min(box.x0, p.x), std::min(box.y0, p.y), std::max(box.x1, p.x), std::max(box.y1, p.y)};
    }
    return box;
}

double distance_to_edge(Point2 p, const RegionEdge& e) {
    if (!e.arc) return distance_to_segment(p, e.from, e.to);
    // Within the arc's sector the nearest point lies on the same radius; outside it, one of the
    // ends is nearest. For a quarter arc of radius 2 about the origin from (2, 0) to (0, 2), the
    // point (-1, 0) has position 2π, past the length π, so the result is √5, to (0, 2).
    if (edge_position(e, p) <= edge_length(e)) return std::abs(std::hypot(p.x - e.centre.x, p.y - e.centre.y) - e.radius);
    return std::min(std::hypot(p.x - e.from.x, p.y - e.from.y), std::hypot(p.x - e.to.x, p.y - e.to.y));
}

double edge_area_term(const RegionEdge& e) {
    const double chord = (e.from.x * e.to.y - e.to.x * e.from.y) / 2;
    if (!e.arc) return chord;
    // Adds the signed circular segment between chord and arc. A half circle from (1, 0) to (-1, 0)
    // about the origin with sweep π has a chord term of 0 and adds π/2.
    return chord + e.radius * e.radius / 2 * (e.sweep - std::sin(e.sweep));
}

EvenOddTest::EvenOddTest(const std::vector<const RegionEdge*>& edges) {
    for (const RegionEdge* e : edges) {
        if (!e->arc) {
            add_run({e->from.y, e->to.y, e->from.x, e->to.x, false, 0, 0, 0, false});
            continue;
        }
        const double length = edge_length(*e);
        std::vector<double> cuts = extreme_positions(*e);
        cuts.push_back(length);
        double s0 = 0;
        Point2 p0 = e->from;
        for (double s1 : cuts) {
            // The last run ends at the edge's stored end, not a computed point, so neighbouring
            // edges that store the same vertex agree on its y exactly.
            const Point2 p1 = s1 == length ? e->to : extreme_point(*e, s1);
            // No run passes an extreme point, so its midpoint settles which half of the circle it
            // is on.
            const Point2 mid = edge_point(*e, (s0 + s1) / 2);
            add_run({p0.y, p1.y, 0, 0, true, e->centre.x, e->centre.y, e->radius, mid.x >= e->centre.x});
            s0 = s1;
            p0 = p1;
        }
    }
    if (m_runs.empty()) return;
    double y0 = m_runs.front().y0, y1 = y0;
    for (const Run& run : m_runs) {
        y0 = std::min({y0, run.y0, run.y1});
        y1 = std::max({y1, run.y0, run.y1});
    }
    const size_t bands = std::max<size_t>(1, m_runs.size() / 4);
    m_y0 = y0;
    m_band = y1 > y0 ? (y1 - y0) / static_cast<double>(bands) : 1;
    m_bands.resize(bands);
    for (uint32_t i = 0; i < m_runs.size(); ++i) {
        const Run& run = m_runs[i];
        const auto band_of = [&](double y) { return std::min(bands - 1, static_cast<size_t>(std::max(0.0, (y - m_y0) / m_band))); };
        // A run is listed in every band it touches. With 40 runs over y 0 to 20 there are 10 bands
        // of height 2, and a run from y 3 to 7 enters bands 1 to 3.
        for (size_t b = band_of(std::min(run.y0, run.y1)); b <= band_of(std::max(run.y0, run.y1)); ++b) m_bands[b].push_back(i);
    }
}

void EvenOddTest::add_run(const Run& run) {
    // A level run never meets a ray under the half-open rule.
    if (run.y0 != run.y1) m_runs.push_back(run);
}

bool EvenOddTest::crosses(const Run& run, Point2 p) const {
    // The lower end counts and the upper does not: a run from y 0 to 2 meets a ray at 0 but not
    // one at 2.
    if ((run.y0 > p.y) == (run.y1 > p.y)) return false;
    if (!run.arc) return run.x0 + (p.y - run.y0) * (run.x1 - run.x0) / (run.y1 - run.y0) > p.x;
    const double dy = p.y - run.cy;
    // Rounding near the top or bottom of the circle can make the difference slightly negative,
    // hence the floor at 0.
    const double half = std::sqrt(std::max(0.0, run.r * run.r - dy * dy));
    return (run.right ? run.cx + half : run.cx - half) > p.x;
}

bool EvenOddTest::inside(Point2 p) const {
    if (m_bands.empty() || !(p.y >= m_y0)) return false;
    const double band = (p.y - m_y0) / m_band;
    // Bounds the value before the cast to an integer; the negated comparisons also turn away NaN.
    // A point slightly above the top falls to the last band, where crosses rejects its runs.
    if (!(band < static_cast<double>(m_bands.size()) + 1)) return false;
    bool in = false;
    for (uint32_t i : m_bands[std::min(m_bands.size() - 1, static_cast<size_t>(band))]) {
        if (crosses(m_runs[i], p)) in = !in;
    }
    return in;
}

}  // namespace tobrisk::step
