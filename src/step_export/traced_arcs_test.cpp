#include "step_export/traced_arcs.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "step_export/outline_loops.h"

namespace tobrisk::step {
namespace {

std::vector<GeoPoint> traced_circle(int points, double r, double decimals = 0) {
    std::vector<GeoPoint> loop;
    for (int i = 0; i < points; ++i) {
        double x = 50 + r * std::cos(2 * M_PI * i / points), y = 50 + r * std::sin(2 * M_PI * i / points);
        if (decimals > 0) x = std::round(x * decimals) / decimals, y = std::round(y * decimals) / decimals;
        loop.push_back(loop_point(x, y));
    }
    return loop;
}

/// A 20 × 10 rectangle whose corners are quarter circles of radius 2, each traced as `steps`
/// segments.
std::vector<GeoPoint> rounded_rectangle(int steps) {
    std::vector<GeoPoint> loop;
    const double corners[4][2] = {{18, 2}, {18, 8}, {2, 8}, {2, 2}};
    for (int c = 0; c < 4; ++c) {
        for (int k = 0; k <= steps; ++k) {
            const double a = (c - 1) * M_PI / 2 + k * (M_PI / 2) / steps;
            loop.push_back(loop_point(corners[c][0] + 2 * std::cos(a), corners[c][1] + 2 * std::sin(a)));
        }
    }
    return loop;
}

size_t arcs_in(const std::vector<GeoPoint>& loop) {
    size_t n = 0;
    for (const GeoPoint& p : loop) n += p.angle && std::abs(*p.angle) >= 0.01;
    return n;
}

TEST(TracedArcs, RunsOfPointsOnACircleBecomeArcs) {
    struct Row {
        const char* name;
        std::vector<GeoPoint> loop;
        size_t arcs;       // 0: the loop stays as it was
        double area;       // of the fitted loop
    };
    std::vector<GeoPoint> zigzag = traced_circle(400, 50);
    for (size_t i = 0; i < zigzag.size(); i += 2) zigzag[i].x += 0.01;
    const double rounded_area = 200 - (4 - M_PI) * 4;
    const Row rows[] = {
        {"a round board of 8,000 points", traced_circle(8000, 50), 4, M_PI * 2500},
        {"the same, written to four decimals", traced_circle(8000, 50, 1e4), 4, M_PI * 2500},
        {"rounded corners traced in 30 steps", rounded_rectangle(30), 4, rounded_area},
        {"a coarse polygon of 40 points", traced_circle(40, 50), 0, 0},
        {"rounded corners of 4 steps", rounded_rectangle(4), 0, 0},
        {"points off the circle by 10 microns", zigzag, 0, 0},
        {"a rectangle", {loop_point(0, 0), loop_point(10, 0), loop_point(10, 5), loop_point(0, 5)}, 0, 0},
    };
    for (const Row& row : rows) {
        const auto fitted = fit_traced_arcs(row.loop);
        EXPECT_EQ(arcs_in(fitted), row.arcs) << row.name;
        if (row.arcs == 0) {
            EXPECT_EQ(fitted.size(), row.loop.size()) << row.name;
            continue;
        }
        // The area of the fitted loop, its arcs measured as polygons of 10° steps (which miss
        // half a percent of a circle), is that of the shape the points trace.
        EXPECT_NEAR(std::abs(loop_signed_area(fitted)), row.area, 0.01 * row.area) << row.name;
        auto plan = build_loop_edges(normalize_loop_points(fitted));
        ASSERT_TRUE(plan) << row.name;
        EXPECT_EQ(plan->vertices.size(), plan->segments.size()) << row.name;
    }
}

}  // namespace
}  // namespace tobrisk::step
