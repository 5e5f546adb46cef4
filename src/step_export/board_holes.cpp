#include "step_export/board_holes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <unordered_set>

namespace tobrisk::step {
namespace {

// Clearance a hole keeps from another hole or a loop before it counts as touching; covers the
// polygon that stands in for outline arcs (10° steps lie within 0.4 % of the radius).
constexpr double kClearance = 1e-3;

struct Polygon {
    std::vector<Point2> points;
    double slack = 0;  // how far the polygon may lie from the true loop
};

Polygon loop_polygon(const std::vector<GeoPoint>& loop) {
    Polygon poly;
    auto points = normalize_loop_points(loop);
    if (points.empty()) return poly;
    // Arcs walk in 5° steps; the chord lies within r·(1 − cos 2.5°) of the arc.
    poly.points.push_back({points[0].x, points[0].y});
    for (size_t i = 1; i < points.size(); ++i) {
        const GeoPoint& prev = points[i - 1];
        const GeoPoint& p = points[i];
        const double a = p.angle ? std::abs(*p.angle) : 0;
        if (a >= 359.9 || a < 0.01) {
            if (a >= 359.9) {
                // A full circle: the loop is that circle.
                const double r = std::hypot(p.x - prev.x, p.y - prev.y);
                poly.points.clear();
                for (int k = 0; k < 72; ++k) {
                    const double t = k * 2 * M_PI / 72;
                    poly.points.push_back({prev.x + r * std::cos(t), prev.y + r * std::sin(t)});
                }
                poly.slack = r * (1 - std::cos(M_PI / 72));
                return poly;
            }
            poly.points.push_back({p.x, p.y});
            continue;
        }
        auto circle = arc_from_angle(prev.x, prev.y, p, *p.angle);
        if (!circle) {
            poly.points.push_back({p.x, p.y});
            continue;
        }
        double sweep = std::atan2(p.y - circle->cy, p.x - circle->cx) - circle->start_angle;
        if (*p.angle > 0) {
            while (sweep <= 0) sweep += 2 * M_PI;
        } else {
            while (sweep >= 0) sweep -= 2 * M_PI;
        }
        const int steps = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / (5 * M_PI / 180))));
        for (int j = 1; j <= steps; ++j) {
            const double t = circle->start_angle + sweep * j / steps;
            poly.points.push_back({circle->cx + circle->radius * std::cos(t), circle->cy + circle->radius * std::sin(t)});
        }
        poly.slack = std::max(poly.slack, circle->radius * (1 - std::cos(std::abs(sweep) / steps / 2)));
    }
    return poly;
}

double distance_to_segment(Point2 p, Point2 a, Point2 b) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

bool inside(const Polygon& poly, Point2 p) {
    bool in = false;
    const auto& v = poly.points;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
        if ((v[i].y > p.y) != (v[j].y > p.y) && p.x < (v[j].x - v[i].x) * (p.y - v[i].y) / (v[j].y - v[i].y) + v[i].x) in = !in;
    }
    return in;
}

}  // namespace

std::string hole_key(const BoardHole& hole) {
    char key[128];
    std::snprintf(key, sizeof key, "%.3f,%.3f,%.3f", hole.x, hole.y, hole.dia);
    return key;
}

std::vector<DrillCircle> distinct_holes(const std::vector<BoardHole>& holes) {
    std::vector<DrillCircle> out;
    std::unordered_set<std::string> seen;
    for (const auto& hole : holes) {
        if (!seen.insert(hole_key(hole)).second) continue;
        if (!(hole.dia > 1e-9)) continue;
        out.push_back({hole.x, hole.y, hole.dia / 2});
    }
    return out;
}

std::vector<bool> holes_clear_of_outline(const std::vector<DrillCircle>& holes,
                                         const std::vector<std::vector<GeoPoint>>& loops, size_t outer) {
    std::vector<bool> clear(holes.size(), true);
    std::vector<Polygon> polygons;
    for (const auto& loop : loops) polygons.push_back(loop_polygon(loop));

    for (size_t h = 0; h < holes.size(); ++h) {
        const Point2 c{holes[h].x, holes[h].y};
        for (size_t i = 0; i < polygons.size() && clear[h]; ++i) {
            const Polygon& poly = polygons[i];
            if (poly.points.size() < 3) continue;
            if (inside(poly, c) != (i == outer)) {
                clear[h] = false;
                break;
            }
            const double limit = holes[h].radius + poly.slack + kClearance;
            for (size_t k = 0; k < poly.points.size(); ++k) {
                if (distance_to_segment(c, poly.points[k], poly.points[(k + 1) % poly.points.size()]) <= limit) {
                    clear[h] = false;
                    break;
                }
            }
        }
    }

    // Holes that overlap or touch each other: a sweep along x over holes sorted by their left edge.
    std::vector<size_t> order(holes.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return holes[a].x - holes[a].radius < holes[b].x - holes[b].radius; });
    for (size_t i = 0; i < order.size(); ++i) {
        const DrillCircle& a = holes[order[i]];
        const double right = a.x + a.radius + kClearance;
        for (size_t j = i + 1; j < order.size(); ++j) {
            const DrillCircle& b = holes[order[j]];
            if (b.x - b.radius > right) break;
            if (std::hypot(b.x - a.x, b.y - a.y) <= a.radius + b.radius + kClearance) {
                clear[order[i]] = false;
                clear[order[j]] = false;
            }
        }
    }
    return clear;
}

}  // namespace tobrisk::step
