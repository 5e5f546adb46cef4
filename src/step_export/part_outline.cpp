#include "step_export/part_outline.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <deque>
#include <limits>
#include <map>
#include <numbers>
#include <utility>

namespace tobrisk::step {
namespace {

// Points closer than the kernel's tolerance are one vertex to it; a point this close to the
// line of its neighbours is on that line.
constexpr double kTolerance = 1e-7;
constexpr double kTwoPi = 2 * std::numbers::pi;

/// A loop vertex with the segment that ends at it (for the first vertex: the closing one).
struct Vertex {
    GeoPoint point;
    bool straight_in = true;
};

bool arc_angle(const std::optional<double>& angle) {
    const double a = angle ? std::abs(*angle) : 0;
    return a >= 0.01 && a < 359.9;
}

bool full_circle_angle(const std::optional<double>& angle) { return angle && std::abs(*angle) >= 359.9; }

bool same_point(const GeoPoint& a, const GeoPoint& b) { return std::hypot(b.x - a.x, b.y - a.y) <= kTolerance; }

/// Whether b lies on the straight line through a and c, either between them (a point on a
/// straight run) or beyond one of them (the tip of a slit that runs out and back).
bool on_one_line(const GeoPoint& a, const GeoPoint& b, const GeoPoint& c) {
    const double ux = b.x - a.x, uy = b.y - a.y, vx = c.x - b.x, vy = c.y - b.y;
    const double longer = std::max(std::hypot(ux, uy), std::hypot(vx, vy));
    return std::abs(ux * vy - uy * vx) <= kTolerance * longer;
}

/// Vertices of a loop with the closing segment carried by the first one.
std::vector<Vertex> cyclic_vertices(const std::vector<GeoPoint>& points) {
    std::vector<Vertex> out;
    out.reserve(points.size());
    for (const GeoPoint& p : points) out.push_back({p, !arc_angle(p.angle)});
    // A closing point that repeats the first one ends an arc: its segment closes the loop.
    if (out.size() > 2 && same_point(out.front().point, out.back().point)) {
        out.front().point.angle = out.back().point.angle;
        out.front().point.arc_center_x = out.back().point.arc_center_x;
        out.front().point.arc_center_y = out.back().point.arc_center_y;
        out.front().straight_in = out.back().straight_in;
        out.pop_back();
    } else if (!out.empty()) {
        out.front().straight_in = true;  // the closing segment is straight
        out.front().point.angle.reset();
    }
    return out;
}

/// Drops repeated vertices, vertices on a straight run and slit tips: one pass with a stack, then
/// the seam where the loop closes. Each vertex is dropped at most once, so the work is linear.
std::deque<Vertex> without_slits(const std::vector<Vertex>& vertices) {
    std::deque<Vertex> out;
    for (const Vertex& v : vertices) {
        if (!out.empty() && same_point(out.back().point, v.point)) continue;
        bool repeated = false;
        while (out.size() >= 2 && v.straight_in && out.back().straight_in && on_one_line(out[out.size() - 2].point, out.back().point, v.point)) {
            out.pop_back();
            if (same_point(out.back().point, v.point)) {
                repeated = true;
                break;
            }
        }
        if (!repeated) out.push_back(v);
    }
    for (bool changed = true; changed && out.size() >= 3;) {
        changed = false;
        const size_t n = out.size();
        if (same_point(out.back().point, out.front().point)) {
            out.pop_front();
            changed = true;
        } else if (out.back().straight_in && out.front().straight_in && on_one_line(out[n - 2].point, out.back().point, out.front().point)) {
            out.pop_back();
            changed = true;
        } else if (out.front().straight_in && out[1].straight_in && on_one_line(out.back().point, out.front().point, out[1].point)) {
            out.pop_front();
            changed = true;
        }
    }
    return out;
}

std::vector<GeoPoint> to_loop(const std::deque<Vertex>& vertices) {
    std::vector<GeoPoint> out;
    out.reserve(vertices.size() + 1);
    for (const Vertex& v : vertices) out.push_back(v.point);
    if (out.empty()) return out;
    GeoPoint& first = out.front();
    if (!vertices.front().straight_in) {
        // The closing arc ends on a repeat of the first point, as a loop states it.
        out.push_back(first);
    }
    first.angle.reset();
    first.arc_center_x.reset();
    first.arc_center_y.reset();
    return out;
}

/// The grid cell of a point, for finding an edge that runs back along another.
std::pair<long long, long long> cell_of(const GeoPoint& p) {
    return {std::llround(p.x / (10 * kTolerance)), std::llround(p.y / (10 * kTolerance))};
}

/// A straight edge i (from the vertex before i to vertex i) with a later straight edge j running back along it: the
/// loop is two loops joined by a bridge of no width.
std::optional<std::pair<size_t, size_t>> find_bridge(const std::deque<Vertex>& v) {
    const size_t n = v.size();
    std::map<std::pair<std::pair<long long, long long>, std::pair<long long, long long>>, size_t> edges;
    for (size_t i = 0; i < n; ++i) {
        if (!v[i].straight_in) continue;
        const GeoPoint& from = v[(i + n - 1) % n].point;
        const GeoPoint& to = v[i].point;
        auto back = edges.find({cell_of(to), cell_of(from)});
        if (back != edges.end()) return std::pair{back->second, i};
        edges.emplace(std::pair{cell_of(from), cell_of(to)}, i);
    }
    return std::nullopt;
}

/// A vertex the loop passes again later (not next to it): the loop is two loops that touch at a
/// point, which no face can follow (a figure of eight).
std::optional<std::pair<size_t, size_t>> find_pinch(const std::deque<Vertex>& v) {
    std::map<std::pair<long long, long long>, std::vector<size_t>> seen;
    for (size_t i = 0; i < v.size(); ++i) {
        const auto [cx, cy] = cell_of(v[i].point);
        for (long long dx = -1; dx <= 1; ++dx) {
            for (long long dy = -1; dy <= 1; ++dy) {
                auto at = seen.find({cx + dx, cy + dy});
                if (at == seen.end()) continue;
                for (size_t k : at->second) {
                    if (same_point(v[k].point, v[i].point)) return std::pair{k, i};
                }
            }
        }
        seen[{cx, cy}].push_back(i);
    }
    return std::nullopt;
}

bool bounds_area(const std::deque<Vertex>& v) {
    if (v.size() >= 3) return true;
    // Two vertices bound an area only when an arc joins them.
    return v.size() == 2 && (!v[0].straight_in || !v[1].straight_in);
}

void repair_into(std::deque<Vertex> vertices, std::vector<std::vector<GeoPoint>>& out, int depth) {
    vertices = without_slits({vertices.begin(), vertices.end()});
    if (!bounds_area(vertices)) return;
    // Each split leaves two shorter loops; the depth bound keeps a crafted outline from
    // recursing without end.
    const auto bridge = depth < 64 ? find_bridge(vertices) : std::nullopt;
    if (!bridge) {
        const auto pinch = depth < 64 ? find_pinch(vertices) : std::nullopt;
        if (!pinch) {
            out.push_back(to_loop(vertices));
            return;
        }
        // Vertex k and vertex i are one point: one loop runs from there round to it again (the
        // vertices after k up to i), the other holds the rest.
        const auto [k, i] = *pinch;
        const auto at = [&vertices](size_t n) { return vertices.begin() + static_cast<std::ptrdiff_t>(n); };
        std::deque<Vertex> inner(at(k + 1), at(i + 1));
        std::deque<Vertex> rest(vertices.begin(), at(k + 1));
        rest.insert(rest.end(), at(i + 1), vertices.end());
        repair_into(std::move(inner), out, depth + 1);
        repair_into(std::move(rest), out, depth + 1);
        return;
    }
    // Edge i runs from p to q, edge j from q back to p. One loop runs from q round to q again
    // (the vertices after i up to the start of j); the other holds the rest, from p on.
    const auto [i, j] = *bridge;
    const auto at = [&vertices](size_t k) { return vertices.begin() + static_cast<std::ptrdiff_t>(k); };
    std::deque<Vertex> inner(at(i + 1), at(j));
    std::deque<Vertex> rest(vertices.begin(), at(i));
    rest.insert(rest.end(), at(j + 1), vertices.end());
    repair_into(std::move(inner), out, depth + 1);
    repair_into(std::move(rest), out, depth + 1);
}

}  // namespace

std::vector<std::vector<GeoPoint>> repair_part_loop(const std::vector<GeoPoint>& loop) {
    const std::vector<GeoPoint> points = normalize_loop_points(loop);
    if (std::any_of(points.begin(), points.end(), [](const GeoPoint& p) { return full_circle_angle(p.angle); })) return {points};
    for (const GeoPoint& p : points) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return {points};  // left for the kernel to refuse
    }
    std::vector<std::vector<GeoPoint>> out;
    const std::vector<Vertex> vertices = cyclic_vertices(points);
    repair_into({vertices.begin(), vertices.end()}, out, 0);
    return out;
}

std::vector<PartIsland> part_islands(const std::vector<std::vector<GeoPoint>>& loops) {
    struct Measured {
        size_t index;
        double area;
        LoopPolygon polygon;
    };
    std::vector<Measured> kept;
    for (size_t i = 0; i < loops.size(); ++i) {
        const double area = std::abs(loop_signed_area(loops[i]));
        if (!(area > 1e-12)) continue;
        kept.push_back({i, area, loop_polygon(loops[i])});
    }
    // Largest first: a loop can lie only inside larger ones.
    std::stable_sort(kept.begin(), kept.end(), [](const Measured& a, const Measured& b) { return a.area > b.area; });
    std::vector<size_t> depth(kept.size(), 0);
    std::vector<std::optional<size_t>> parent(kept.size());  // the smallest loop around it
    for (size_t i = 0; i < kept.size(); ++i) {
        if (kept[i].polygon.points.empty()) continue;
        const Point2 probe = kept[i].polygon.points.front();
        for (size_t j = 0; j < i; ++j) {
            if (!kept[j].polygon.box.contains({probe.x, probe.y, probe.x, probe.y})) continue;
            if (!polygon_contains(kept[j].polygon, probe)) continue;
            ++depth[i];
            parent[i] = j;  // later ones are smaller
        }
    }
    std::vector<PartIsland> islands;
    std::vector<std::optional<size_t>> island_of(kept.size());
    for (size_t i = 0; i < kept.size(); ++i) {
        if (depth[i] % 2 == 0) {
            island_of[i] = islands.size();
            islands.push_back({{loops[kept[i].index]}});
        } else if (parent[i] && island_of[*parent[i]]) {
            islands[*island_of[*parent[i]]].loops.push_back(loops[kept[i].index]);
        }
    }
    return islands;
}

std::optional<Box> loops_extent(const std::vector<std::vector<GeoPoint>>& loops) {
    const double inf = std::numeric_limits<double>::infinity();
    Box box{inf, inf, -inf, -inf};
    auto add = [&box](double x, double y) {
        if (!std::isfinite(x) || !std::isfinite(y)) return;
        box = {std::min(box.x0, x), std::min(box.y0, y), std::max(box.x1, x), std::max(box.y1, y)};
    };
    for (const auto& loop : loops) {
        const std::vector<GeoPoint> points = normalize_loop_points(loop);
        for (size_t i = 0; i < points.size(); ++i) {
            const GeoPoint& p = points[i];
            if (i > 0 && full_circle_angle(p.angle)) {
                const GeoPoint& c = points[i - 1];
                const double r = std::hypot(p.x - c.x, p.y - c.y);
                add(c.x - r, c.y - r);
                add(c.x + r, c.y + r);
                continue;
            }
            add(p.x, p.y);
            if (i == 0 || !arc_angle(p.angle)) continue;
            const GeoPoint& prev = points[i - 1];
            auto circle = arc_from_angle(prev.x, prev.y, p, *p.angle);
            if (!circle) continue;
            double sweep = std::atan2(p.y - circle->cy, p.x - circle->cx) - circle->start_angle;
            if (*p.angle > 0) {
                while (sweep <= 0) sweep += kTwoPi;
            } else {
                while (sweep >= 0) sweep -= kTwoPi;
            }
            // The axis directions the arc passes on its way.
            for (int k = 0; k < 4; ++k) {
                const double axis = k * std::numbers::pi / 2;
                double along = sweep > 0 ? axis - circle->start_angle : circle->start_angle - axis;
                along = std::fmod(along, kTwoPi);
                if (along < 0) along += kTwoPi;
                if (along <= std::abs(sweep)) add(circle->cx + circle->radius * std::cos(axis), circle->cy + circle->radius * std::sin(axis));
            }
        }
    }
    if (!(box.x0 <= box.x1)) return std::nullopt;
    return box;
}

}  // namespace tobrisk::step
