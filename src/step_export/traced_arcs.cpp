#include "step_export/traced_arcs.h"

#include <cmath>
#include <numbers>
#include <optional>

#include "step_export/outline_loops.h"

namespace tobrisk::step {
namespace {

constexpr size_t kLeastRun = 8;          // segments
constexpr size_t kLeastPoints = 16;
constexpr double kMostSweep = std::numbers::pi / 2;

struct Circle {
    Point2 centre;
    double radius = 0;
};

std::optional<Circle> circle_through(Point2 a, Point2 b, Point2 c) {
    const double d = 2 * (a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y));
    if (!(std::abs(d) > 0)) return std::nullopt;
    const double a2 = a.x * a.x + a.y * a.y, b2 = b.x * b.x + b.y * b.y, c2 = c.x * c.x + c.y * c.y;
    const Point2 centre{(a2 * (b.y - c.y) + b2 * (c.y - a.y) + c2 * (a.y - b.y)) / d, (a2 * (c.x - b.x) + b2 * (a.x - c.x) + c2 * (b.x - a.x)) / d};
    const double r = std::hypot(a.x - centre.x, a.y - centre.y);
    if (!std::isfinite(r) || !std::isfinite(centre.x) || !std::isfinite(centre.y)) return std::nullopt;
    return Circle{centre, r};
}

double cross(Point2 o, Point2 a, Point2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

class Fitter {
public:
    explicit Fitter(const std::vector<GeoPoint>& loop) : m_loop(loop), m_n(loop.size()) {}

    Point2 at(size_t i) const {
        const GeoPoint& p = m_loop[i % m_n];
        return {p.x, p.y};
    }
    /// Segment i runs from point i to point i + 1 (the last one back to point 0).
    bool straight(size_t i) const {
        const GeoPoint& end = m_loop[(i + 1) % m_n];
        const double a = end.angle ? std::abs(*end.angle) : 0;
        return a < 0.01;
    }

    /// The circle that the points s..e (e ≤ s + n) lie on, with every segment within the
    /// tolerance, turning one way, sweeping at most a quarter turn; its signed sweep.
    std::optional<std::pair<Circle, double>> fits(size_t s, size_t e) const {
        const auto circle = circle_through(at(s), at((s + e) / 2), at(e));
        if (!circle || circle->radius > kModelReachMm) return std::nullopt;
        const double turn = cross(at(s), at((s + e) / 2), at(e));
        double sweep = 0;
        for (size_t k = s; k < e; ++k) {
            if (!straight(k)) return std::nullopt;
            const Point2 a = at(k), b = at(k + 1);
            if (std::abs(std::hypot(b.x - circle->centre.x, b.y - circle->centre.y) - circle->radius) > kTracedArcTolerance) return std::nullopt;
            const double chord = std::hypot(b.x - a.x, b.y - a.y);
            // The chord strays from its arc by its sagitta.
            if (chord * chord / (8 * circle->radius) > kTracedArcTolerance || chord > circle->radius) return std::nullopt;
            const double step = cross(circle->centre, a, b);
            if ((step > 0) != (turn > 0) || step == 0) return std::nullopt;
            sweep += std::asin(std::min(1.0, chord / (2 * circle->radius))) * 2;
            if (sweep > kMostSweep) return std::nullopt;
        }
        return std::pair{*circle, turn > 0 ? sweep : -sweep};
    }

    /// The longest run from s that fits, as its end and circle; nothing under the least run.
    std::optional<std::tuple<size_t, Circle, double>> longest_run(size_t s, size_t limit) const {
        if (s + kLeastRun > limit) return std::nullopt;
        auto best = fits(s, s + kLeastRun);
        if (!best) return std::nullopt;
        size_t good = s + kLeastRun, step = kLeastRun;
        // Grow by doubling while it fits, then halve back to the longest that does.
        while (good + step <= limit) {
            auto f = fits(s, good + step);
            if (!f) break;
            good += step, best = f, step *= 2;
        }
        for (step /= 2; step > 0; step /= 2) {
            if (good + step > limit) continue;
            if (auto f = fits(s, good + step)) good += step, best = f;
        }
        return std::tuple{good, best->first, best->second};
    }

private:
    const std::vector<GeoPoint>& m_loop;
    size_t m_n;
};

}  // namespace

std::vector<GeoPoint> fit_traced_arcs(const std::vector<GeoPoint>& loop) {
    const std::vector<GeoPoint> points = normalize_loop_points(loop);
    if (points.size() < kLeastPoints) return loop;
    for (const GeoPoint& p : points) {
        if (!within_model_reach(p.x) || !within_model_reach(p.y)) return loop;
        if (p.angle && std::abs(*p.angle) >= 359.9) return loop;  // a full circle already
    }
    const Fitter fitter(points);
    const size_t n = points.size();
    std::vector<GeoPoint> out;
    bool fitted = false;
    out.push_back(points.front());
    for (size_t s = 0; s < n;) {
        if (auto run = fitter.longest_run(s, n)) {
            const auto& [e, circle, sweep] = *run;
            GeoPoint end = points[e % n];
            end.angle = sweep * 180 / std::numbers::pi;
            end.arc_center_x = circle.centre.x;
            end.arc_center_y = circle.centre.y;
            // Point n is point 0 again: the closing arc ends on a repeat of it.
            if (e == n) end = GeoPoint{points.front().x, points.front().y, end.angle, end.arc_center_x, end.arc_center_y, std::nullopt};
            out.push_back(end);
            fitted = true;
            s = e;
            continue;
        }
        if (s + 1 < n) out.push_back(points[s + 1]);
        ++s;
    }
    return fitted ? out : loop;
}

}  // namespace tobrisk::step
