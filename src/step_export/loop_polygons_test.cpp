// Which cut-outs and holes may skip the kernel's face check: only those clear of everything.
#include "step_export/loop_polygons.h"

#include <gtest/gtest.h>

namespace tobrisk::step {
namespace {

using Loop = std::vector<GeoPoint>;

// Corners run counter-clockwise from the lower left when x0 < x1 and y0 < y1. The first corner is
// not repeated, because a loop polygon joins its last point back to point 0.
Loop rectangle(double x0, double y0, double x1, double y1) {
    return {loop_point(x0, y0), loop_point(x1, y0), loop_point(x1, y1), loop_point(x0, y1)};
}

// Polygons keep the order of `loops` and the outer index is fixed at 0, so a caller must put the
// board first; a loop's position in the argument is also its index in the results.
OutlineIndex index_of(const std::vector<Loop>& loops) {
    std::vector<LoopPolygon> polygons;
    for (const auto& loop : loops) polygons.push_back(loop_polygon(loop));
    return OutlineIndex(std::move(polygons), 0);
}

const Loop kBoard = rectangle(0, 0, 100, 50);

TEST(OutlineIndex, OnlyCutOutsClearOfEverythingSkipTheKernelsCheck) {
    // A slot with quarter-circle ends of radius 0.1: its arcs alone never make it doubtful.
    const Loop rounded = {loop_point(60, 10), loop_point(61, 10), loop_point(61.1, 10.1, 90), loop_point(61, 10.2, 90),
                          loop_point(60, 10.2), loop_point(59.9, 10.1, 90), loop_point(60, 10, 90)};
    struct Row {
        const char* name;
        std::vector<Loop> cut_outs;
        std::vector<bool> clear;
    };
    // The clearance row leaves a gap of 12.0005 - 12 = 0.0005 mm, half of kBoundaryClearance, so
    // the two count as touching although they share no point. In pairs that meet or nest, both are
    // expected to be doubtful: the holder in "nested" fails along with the one it holds.
    const Row rows[] = {
        {"apart", {rectangle(10, 10, 12, 11), rectangle(20, 10, 22, 11), rounded}, {true, true, true}},
        {"crossing the outline", {rectangle(95, 10, 105, 11), rectangle(20, 10, 22, 11)}, {false, true}},
        {"touching the outline", {rectangle(10, 0, 12, 1)}, {false}},
        {"outside the board", {rectangle(110, 10, 112, 11)}, {false}},
        {"overlapping", {rectangle(10, 10, 20, 12), rectangle(15, 11, 16, 20)}, {false, false}},
        {"nested", {rectangle(10, 10, 30, 30), rectangle(15, 15, 16, 16)}, {false, false}},
        {"closer than the clearance", {rectangle(10, 10, 12, 11), rectangle(12.0005, 10, 14, 11)}, {false, false}},
        {"crossing itself", {{loop_point(10, 10), loop_point(12, 12), loop_point(12, 10), loop_point(10, 12)}}, {false}},
        {"two points", {{loop_point(10, 10), loop_point(12, 12)}}, {false}},
    };
    for (const Row& row : rows) {
        std::vector<Loop> loops = {kBoard};
        // The board takes slot 0, so cut-out i of a row is read back from slot i + 1.
        loops.insert(loops.end(), row.cut_outs.begin(), row.cut_outs.end());
        const auto clear = index_of(loops).clear_cut_outs();
        // Stops the test on a short answer, since the loop below indexes up to
        // clear[row.clear.size()].
        ASSERT_EQ(clear.size(), loops.size()) << row.name;
        EXPECT_FALSE(clear[0]) << row.name << ": the outer loop is always checked";
        for (size_t i = 0; i < row.clear.size(); ++i) EXPECT_EQ(clear[i + 1], row.clear[i]) << row.name << ", cut-out " << i;
    }
}

TEST(OutlineIndex, HolesAreClearOnlyInsideTheBoardAndAwayFromEveryLoop) {
    const OutlineIndex index = index_of({kBoard, rectangle(10, 10, 20, 20)});
    struct Row {
        Point2 centre;
        double radius;
        bool clear;
    };
    // The hole at (15, 15) stays 4 mm away from the cut-out's edges and the one at (150, 25) 49 mm
    // away from the outline, so distance to a boundary cannot reject them; containment must. At x
    // = 21.0005 with radius 1 the rim reaches 20.0005, 0.0005 from the edge at x = 20, while 21.5
    // - 0.4 = 21.1 leaves more than a millimetre.
    const Row rows[] = {
        {{50, 25}, 1, true},
        {{15, 15}, 1, false},    // inside the cut-out
        {{21.0005, 15}, 1, false},  // within the clearance of its edge
        {{0.5, 25}, 1, false},   // crossing the outline
        {{150, 25}, 1, false},   // off the board
        {{21.5, 15}, 0.4, true},
    };
    for (const Row& row : rows) EXPECT_EQ(index.hole_clear(row.centre, row.radius), row.clear) << row.centre.x << ", " << row.centre.y;
}

}  // namespace
}  // namespace tobrisk::step

namespace tobrisk::step {
namespace {

// An outline found simple here is made into a face without the kernel's check.
TEST(OutlineIndex, TellsWhetherAnOutlineTouchesItself) {
    struct Row {
        const char* name;
        std::vector<GeoPoint> loop;
        bool simple;
    };
    // The circle is given as its centre (5, 5) followed by a rim point carrying 360 degrees, hence
    // radius 2. The slit reaches the bottom edge at (2, 0) and the spike stops short at (2, 1), so
    // the spike fails purely for running back over its own segment. The 1e-7 corner does not meet
    // the bottom edge but lies far inside the 1e-3 clearance.
    const Row rows[] = {
        {"rectangle", rectangle(0, 0, 100, 50), true},
        {"circle", {loop_point(5, 5), loop_point(7, 5, 360)}, true},
        {"bow tie", {loop_point(0, 0), loop_point(10, 10), loop_point(10, 0), loop_point(0, 10)}, false},
        {"slit to the far edge", {loop_point(0, 0), loop_point(4, 0), loop_point(4, 3), loop_point(2, 3), loop_point(2, 0), loop_point(2, 3), loop_point(0, 3)}, false},
        {"spike into itself", {loop_point(0, 0), loop_point(4, 0), loop_point(4, 3), loop_point(2, 3), loop_point(2, 1), loop_point(2, 3), loop_point(0, 3)}, false},
        {"a corner 1e-7 from an edge", {loop_point(0, 0), loop_point(4, 0), loop_point(4, 3), loop_point(2, 3), loop_point(2.5, 1e-7), loop_point(1.5, 3), loop_point(0, 3)}, false},
        {"two points", {loop_point(0, 0), loop_point(4, 0)}, false},
    };
    // With a single loop in the index, loop 0 is both the outer loop and the one asked about.
    for (const Row& row : rows) EXPECT_EQ(index_of({row.loop}).loop_is_simple(0), row.simple) << row.name;
}

}  // namespace
}  // namespace tobrisk::step
