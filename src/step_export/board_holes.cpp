#include "step_export/board_holes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <numeric>
#include <unordered_set>

#include "step_export/loop_polygons.h"

namespace tobrisk::step {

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

namespace {

constexpr double kTwoPi = 6.283185307179586;

/// Whether the disc `b` lies inside the union of the discs `around`, each grown by the merge
/// tolerance. Each of them holds b's centre, so each holds the segment from that centre to any
/// point of b's circle it holds (discs are convex): b's circle covered is b covered.
bool covered_by(const DrillCircle& b, const std::vector<const DrillCircle*>& around) {
    std::vector<std::pair<double, double>> arcs;  // angles of b's circle inside a grown disc
    for (const DrillCircle* n : around) {
        const double grown = n->radius + kHoleMergeTolerance;
        const double d = std::hypot(n->x - b.x, n->y - b.y);
        if (d + b.radius <= grown) return true;
        if (!(d > 0)) continue;
        const double c = (b.radius * b.radius + d * d - grown * grown) / (2 * b.radius * d);
        if (!(c < 1)) continue;
        const double half = std::acos(std::max(-1.0, c));
        double from = std::atan2(n->y - b.y, n->x - b.x) - half;
        from = std::fmod(from, kTwoPi);
        if (from < 0) from += kTwoPi;
        arcs.emplace_back(from, from + 2 * half);
        if (from + 2 * half > kTwoPi) arcs.emplace_back(from - kTwoPi, from + 2 * half - kTwoPi);
    }
    std::sort(arcs.begin(), arcs.end());
    double reach = 0;
    for (const auto& [from, to] : arcs) {
        if (from > reach) return false;
        reach = std::max(reach, to);
    }
    return reach >= kTwoPi;
}

}  // namespace

std::vector<DrillCircle> merge_coincident_holes(const std::vector<DrillCircle>& holes) {
    const double inf = std::numeric_limits<double>::infinity();
    Box extent{inf, inf, -inf, -inf};
    for (const DrillCircle& h : holes) {
        // A value past any board is left for the reach check that refuses it.
        if (!within_model_reach(h.x) || !within_model_reach(h.y) || !within_model_reach(h.radius)) return holes;
        extent = {std::min(extent.x0, h.x - h.radius), std::min(extent.y0, h.y - h.radius), std::max(extent.x1, h.x + h.radius),
                  std::max(extent.y1, h.y + h.radius)};
    }
    if (holes.size() < 2) return holes;
    BoxGrid grid(extent.grown(1), holes.size());
    for (uint32_t i = 0; i < holes.size(); ++i) grid.insert(i, {holes[i].x, holes[i].y, holes[i].x, holes[i].y});
    std::vector<bool> left_out(holes.size(), false);
    // The discs not left out that hold the centre of hole i (the grid holds their centres, so
    // a box of the largest radius around i finds them).
    double largest = 0;
    for (const DrillCircle& h : holes) largest = std::max(largest, h.radius);
    auto around = [&](size_t i) {
        std::vector<const DrillCircle*> out;
        const DrillCircle& b = holes[i];
        grid.for_each_near(Box{b.x, b.y, b.x, b.y}.grown(largest), [&](uint32_t j) {
            if (j == i || left_out[j]) return;
            if (std::hypot(holes[j].x - b.x, holes[j].y - b.y) < holes[j].radius) out.push_back(&holes[j]);
        });
        return out;
    };
    // A hole goes when the others cover it; those it leaves for are tried after it, so two
    // copies of one hole keep one. A hole left out for holes that went later as well comes back
    // unless the holes kept still cover it.
    for (size_t i = 0; i < holes.size(); ++i) left_out[i] = covered_by(holes[i], around(i));
    for (size_t i = 0; i < holes.size(); ++i) {
        if (left_out[i]) left_out[i] = covered_by(holes[i], around(i));
    }
    std::vector<DrillCircle> kept;
    for (size_t i = 0; i < holes.size(); ++i) {
        if (!left_out[i]) kept.push_back(holes[i]);
    }
    return kept;
}

namespace {

size_t root_of(std::vector<size_t>& parent, size_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
}

}  // namespace

std::vector<HoleGroup> hole_groups(const std::vector<DrillCircle>& holes, const OutlineIndex& outline) {
    std::vector<size_t> parent(holes.size());
    std::iota(parent.begin(), parent.end(), 0);
    // Holes that overlap or touch each other: a sweep along x over holes sorted by their left edge.
    std::vector<size_t> order(holes.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return holes[a].x - holes[a].radius < holes[b].x - holes[b].radius; });
    for (size_t i = 0; i < order.size(); ++i) {
        const DrillCircle& a = holes[order[i]];
        const double right = a.x + a.radius + kBoundaryClearance;
        for (size_t j = i + 1; j < order.size(); ++j) {
            const DrillCircle& b = holes[order[j]];
            if (b.x - b.radius > right) break;
            if (std::hypot(b.x - a.x, b.y - a.y) <= a.radius + b.radius + kBoundaryClearance) {
                parent[root_of(parent, order[i])] = root_of(parent, order[j]);
            }
        }
    }
    std::vector<HoleGroup> groups;
    std::vector<size_t> group_of(holes.size(), SIZE_MAX);
    for (size_t h = 0; h < holes.size(); ++h) {
        const size_t root = root_of(parent, h);
        if (group_of[root] == SIZE_MAX) {
            group_of[root] = groups.size();
            groups.emplace_back();
        }
        HoleGroup& group = groups[group_of[root]];
        group.holes.push_back(h);
        if (group.clear_of_outline && !outline.hole_clear({holes[h].x, holes[h].y}, holes[h].radius)) group.clear_of_outline = false;
    }
    return groups;
}

}  // namespace tobrisk::step
