// The board region worked out in the plane, checked against an area counted column by column
// (plane_count_test_support), which shares nothing with the region's edge splitting and chaining.
#include "step_export/board_region.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "step_export/plane_count_test_support.h"

namespace tobrisk::step {
namespace {

struct Rect {
    double x0, y0, x1, y1;
};

RegionLoop rect_loop(const Rect& r) {
    const Point2 p[4] = {{r.x0, r.y0}, {r.x1, r.y0}, {r.x1, r.y1}, {r.x0, r.y1}};
    RegionLoop loop;
    for (int k = 0; k < 4; ++k) {
        RegionEdge e;
        e.from = p[k];
        e.to = p[(k + 1) % 4];
        loop.push_back(e);
    }
    return loop;
}

/// The area of the board rectangle less the cut-outs and the discs, counted column by column.
double column_area(const Rect& board, const std::vector<Rect>& cut_outs, const std::vector<DrillCircle>& discs) {
    const testing::BoardSpans spans = [&](double x) {
        std::vector<std::pair<double, double>> out = {{board.y0, board.y1}};
        for (const Rect& c : cut_outs) {
            if (!(x > c.x0 && x < c.x1)) continue;
            std::vector<std::pair<double, double>> cut;
            for (auto [lo, hi] : out) {
                if (c.y0 > lo) cut.emplace_back(lo, std::min(hi, c.y0));
                if (c.y1 < hi) cut.emplace_back(std::max(lo, c.y1), hi);
            }
            out = cut;
        }
        return out;
    };
    std::vector<testing::Disc> plain;
    for (const DrillCircle& d : discs) plain.push_back({d.x, d.y, d.radius});
    return testing::area_outside_discs(board.x0, board.x1, spans, plain);
}

/// The area shared by a circle of radius R and one of radius r centred on it.
double edge_lens(double R, double r) {
    return r * r * std::acos(r / (2 * R)) + R * R * std::acos(1 - r * r / (2 * R * R)) - 0.5 * r * std::sqrt((2 * R - r) * (2 * R + r));
}

double total_area(const std::vector<RegionFace>& faces) {
    double area = 0;
    for (const auto& f : faces) area += f.area;
    return area;
}

TEST(BoardRegion, CutsOverlappingHolesAcrossTheOutlineToTheCountedArea) {
    const Rect board{0, 0, 40, 10};
    struct Row {
        const char* name;
        std::vector<Rect> cut_outs;
        std::vector<DrillCircle> discs;
        size_t pieces;
        std::vector<size_t> holes_per_piece;  // largest piece first
    };
    std::vector<DrillCircle> row_across;  // overlapping 1 mm holes across the board at x = 10
    for (int k = 0; k <= 14; ++k) row_across.push_back({10, -1 + k * 0.8, 0.5});
    std::vector<DrillCircle> ring;  // a ring of holes round an island, with a hole in the island
    for (int k = 0; k < 8; ++k) ring.push_back({25 + 2.5 * std::cos(k * M_PI / 4), 5 + 2.5 * std::sin(k * M_PI / 4), 1.2});
    ring.push_back({25, 5, 0.5});
    const std::vector<Row> rows = {
        {"one hole across the bottom edge", {}, {{5, 0, 2}}, 1, {0}},
        {"two overlapping holes across a corner", {}, {{0.5, 0.5, 1.5}, {1.5, 0, 1.2}}, 1, {0}},
        {"a hole clear of everything", {}, {{20, 5, 1}}, 1, {1}},
        {"a hole inside another, and the same hole twice", {}, {{20, 5, 2}, {20.5, 5, 0.5}, {30, 5, 1}, {30, 5, 1}}, 1, {2}},
        {"a hole off the board", {}, {{20, 15, 2}, {20, 5, 1}}, 1, {1}},
        {"a row of holes cutting the board apart", {}, row_across, 2, {0, 0}},
        {"a ring leaving an island with its own hole", {}, ring, 2, {1, 1}},
        {"a hole over a cut-out's corner", {{30, 3, 35, 6}}, {{30, 3, 1}, {32, 3, 1.5}}, 1, {1}},
        {"a hole taking a whole cut-out", {{30, 3, 31, 4}}, {{30.5, 3.5, 2}}, 1, {1}},
        {"a hole over a narrow strip", {{0.5, 0.5, 39.5, 9.9}}, {{20, 9.9, 0.5}}, 1, {0}},
    };
    for (const Row& row : rows) {
        std::vector<RegionLoop> outline = {rect_loop(board)};
        for (const Rect& c : row.cut_outs) outline.push_back(rect_loop(c));
        const auto faces = board_region(outline, row.discs);
        ASSERT_TRUE(faces) << row.name;
        ASSERT_EQ(faces->size(), row.pieces) << row.name;
        for (size_t i = 0; i < faces->size(); ++i) {
            EXPECT_EQ((*faces)[i].holes.size(), row.holes_per_piece[i]) << row.name << " piece " << i;
            EXPECT_NEAR((*faces)[i].area, region_loop_area((*faces)[i].outer) + [&] {
                double h = 0;
                for (const auto& loop : (*faces)[i].holes) h += region_loop_area(loop);
                return h;
            }(), 1e-9) << row.name;
        }
        EXPECT_NEAR(total_area(*faces), column_area(board, row.cut_outs, row.discs), 1e-5) << row.name;
    }
}

TEST(BoardRegion, HolesOverANarrowStripBetweenCutOutsCutIt) {
    // Two cut-outs leave a frame and a strip 0.4 mm wide between them at x = 20.
    const Rect board{0, 0, 40, 10};
    const std::vector<Rect> cut_outs = {{1, 1, 19.8, 9}, {20.2, 1, 39, 9}};
    std::vector<RegionLoop> outline = {rect_loop(board)};
    for (const Rect& c : cut_outs) outline.push_back(rect_loop(c));
    const struct {
        const char* name;
        std::vector<DrillCircle> discs;
        size_t pieces;
        size_t holes;  // of the largest piece
    } rows[] = {
        // Across the strip: the cut-outs become one hole.
        {"one hole across the strip", {{20, 5, 1}}, 1, 1},
        // Across the frame where the strip meets it, above and below: the strip is a piece alone.
        {"holes where the strip meets the frame", {{20, 0.5, 1}, {20, 9.5, 1}}, 3, 0},
    };
    for (const auto& row : rows) {
        const auto faces = board_region(outline, row.discs);
        ASSERT_TRUE(faces) << row.name;
        ASSERT_EQ(faces->size(), row.pieces) << row.name;
        EXPECT_EQ(faces->front().holes.size(), row.holes) << row.name;
        EXPECT_NEAR(total_area(*faces), column_area(board, cut_outs, row.discs), 1e-5) << row.name;
    }
}

TEST(BoardRegion, ArcsOfTheOutlineAreCutAsArcs) {
    // A disc board (a full circle) and a rounded corner, each crossed by holes.
    LoopPlan circle;
    circle.full_circle = true;
    circle.circle_centre = {0, 0};
    circle.circle_start = {10, 0};
    const auto faces = board_region({region_loop(circle)}, {{10, 0, 2}, {-10, 0, 2}, {0, 0, 1}});
    ASSERT_TRUE(faces);
    ASSERT_EQ(faces->size(), 1u);
    // Each edge hole takes the lens it shares with the board circle.
    const double R = 10, r = 2;
    EXPECT_NEAR((*faces)[0].area, M_PI * R * R - 2 * edge_lens(R, r) - M_PI, 1e-9);
    EXPECT_EQ((*faces)[0].holes.size(), 1u);

    LoopPlan rounded;
    rounded.vertices = {{0, 0}, {10, 0}, {10, 5}, {5, 10}, {0, 10}};
    rounded.segments.resize(5);
    rounded.segments[2].arc_middle = Point2{5 + 5 * std::cos(M_PI / 4), 5 + 5 * std::sin(M_PI / 4)};
    const Point2 on_arc = *rounded.segments[2].arc_middle;
    const auto corner = board_region({region_loop(rounded)}, {{on_arc.x, on_arc.y, 1}});
    ASSERT_TRUE(corner);
    ASSERT_EQ(corner->size(), 1u);
    EXPECT_NEAR((*corner)[0].area, 75 + 25 * M_PI / 4 - edge_lens(5, 1), 1e-9);
}

TEST(BoardRegion, LeavesToTheKernelWhatItCannotTellApart) {
    const Rect board{0, 0, 40, 10};
    const struct {
        const char* name;
        std::vector<DrillCircle> discs;
    } rows[] = {
        {"holes touching", {{5, 0, 1}, {7, 0, 1}}},
        {"holes touching within a tolerance", {{5, 0, 1}, {7 + 1e-8, 0, 1}}},
        {"a hole touching an edge from inside", {{5, 1, 1}}},
        {"a hole through a corner", {{1, 1, std::sqrt(2.0)}}},
        {"three holes through one point", {{20, 6, 1}, {20 + std::sqrt(0.75), 4.5, 1}, {20 - std::sqrt(0.75), 4.5, 1}}},
        {"a hole inside another, touching it", {{20, 5, 2}, {21, 5, 1}}},
        {"a hole finer than the tolerance", {{20, 5, 1e-6}, {20, 5.5, 1}}},
    };
    for (const auto& row : rows) EXPECT_FALSE(board_region({rect_loop(board)}, row.discs)) << row.name;
    // A hole that takes everything leaves no piece, which the region can tell.
    const auto none = board_region({rect_loop(board)}, {{20, 5, 30}});
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
}

}  // namespace
}  // namespace tobrisk::step
