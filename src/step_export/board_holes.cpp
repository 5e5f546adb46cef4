#include "step_export/board_holes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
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
