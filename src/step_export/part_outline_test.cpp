/*
 * Checks loop repair, island grouping and extents against small hand-drawn loops whose answers can
 * be worked out by eye. Repaired loops are turned into short strings before they are compared, so
 * a table row states its answer as text and a mismatch prints the points. The start point of a
 * repaired loop and the order of split-off loops are part of that answer. The grouping test
 * identifies squares by their first corner, and the extent test allows a tiny tolerance because
 * arc bulges are computed.
 */
#include "step_export/part_outline.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

namespace tobrisk::step {
namespace {

GeoPoint pt(double x, double y, std::optional<double> angle = std::nullopt) { return loop_point(x, y, angle); }

// Builds straight segments alone; rows with arcs list their points through pt so that they can
// give a sweep.
std::vector<GeoPoint> loop(std::initializer_list<std::pair<double, double>> points) {
    std::vector<GeoPoint> out;
    for (auto [x, y] : points) out.push_back(pt(x, y));
    return out;
}

// The separator goes before each point except the first, and %g prints whole numbers without
// decimals, giving "(0,0) (4,1.5)". The tilde tells that an angle is present, not its size.
std::string text_of(const std::vector<GeoPoint>& points) {
    std::string out;
    for (const GeoPoint& p : points) {
        char one[64];
        std::snprintf(one, sizeof one, "%s(%g,%g%s)", out.empty() ? "" : " ", p.x, p.y, p.angle ? "~" : "");
        out += one;
    }
    return out;
}

TEST(PartOutline, RepairsWhatAFaceCannotFollow) {
    struct Row {
        const char* name;
        std::vector<GeoPoint> loop;
        std::vector<std::string> expected;  // each loop's points, "~" after an arc's end
    };
    // A repaired loop may start later than its input: the slit through the closing point begins at
    // (2,1.5), and once that and both (2,3) are gone the answer begins at (0,3). In the window row
    // the bridge from (2,3) to (2,2) splits off the window, which comes first; (2,2) then lies on
    // the straight run from (3,2) to (1,2) and goes too.
    const Row rows[] = {
        {"a sound loop stays", loop({{0, 0}, {4, 0}, {4, 3}, {0, 3}}), {"(0,0) (4,0) (4,3) (0,3)"}},
        {"repeated points", loop({{0, 0}, {4, 0}, {4, 0}, {4, 3}, {0, 3}, {0, 3}, {0, 0}}), {"(0,0) (4,0) (4,3) (0,3)"}},
        {"points on a straight run", loop({{0, 0}, {2, 0}, {4, 0}, {4, 1.5}, {4, 3}, {0, 3}, {0, 1}}), {"(0,0) (4,0) (4,3) (0,3)"}},
        {"slit from an edge", loop({{0, 0}, {4, 0}, {4, 3}, {2, 3}, {2, 1.5}, {2, 3}, {0, 3}}), {"(0,0) (4,0) (4,3) (0,3)"}},
        {"slit with a bend back", loop({{0, 0}, {4, 0}, {4, 3}, {2, 3}, {2, 1}, {2, 2}, {2, 3}, {0, 3}}), {"(0,0) (4,0) (4,3) (0,3)"}},
        {"slit through the closing point", loop({{2, 1.5}, {2, 3}, {0, 3}, {0, 0}, {4, 0}, {4, 3}, {2, 3}}), {"(0,3) (0,0) (4,0) (4,3)"}},
        {"spike sticking out", loop({{0, 0}, {4, 0}, {6, 0}, {4, 0}, {4, 3}, {0, 3}}), {"(0,0) (4,0) (4,3) (0,3)"}},
        {"bridge to a window",
         loop({{0, 0}, {4, 0}, {4, 3}, {2, 3}, {2, 2}, {1, 2}, {1, 1}, {3, 1}, {3, 2}, {2, 2}, {2, 3}, {0, 3}}),
         {"(1,2) (1,1) (3,1) (3,2)", "(0,0) (4,0) (4,3) (0,3)"}},
        {"two squares joined by a bridge", loop({{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 0}, {3, 0}, {3, 2}, {2, 2}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}),
         {"(2,0) (3,0) (3,2) (2,2)", "(0,0) (1,0) (1,2) (0,2)"}},
        {"figure of eight, through one point twice", loop({{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 1}, {0, 1}}),
         {"(2,1) (2,2) (1,2) (1,1)", "(0,0) (1,0) (1,1) (0,1)"}},
        {"all on one line", loop({{0, 0}, {1, 0}, {3, 0}, {2, 0}}), {}},
        {"one point again and again", loop({{1, 1}, {1, 1}, {1, 1}}), {}},
        // Arcs are kept, and a straight point between two arcs too.
        {"arc ends stay", {pt(0, 0), pt(2, 0), pt(2, 2, 180), pt(0, 2), pt(0, 1)}, {"(0,0) (2,0) (2,2~) (0,2)"}},
        {"closing arc", {pt(0, 0), pt(2, 0), pt(0, 0, 180)}, {"(0,0) (2,0) (0,0~)"}},
        {"full circle", {pt(0, 0), pt(1, 0, 360)}, {"(0,0) (1,0~)"}},
    };
    // Whole lists are compared, so an extra loop or another order fails as well; an empty list
    // stands for a loop that bounds nothing.
    for (const Row& row : rows) {
        const auto repaired = repair_part_loop(row.loop);
        std::vector<std::string> got;
        for (const auto& l : repaired) got.push_back(text_of(l));
        EXPECT_EQ(got, row.expected) << row.name;
    }
}

TEST(PartOutline, GroupsLoopsIntoIslandsWithTheirHoles) {
    // Corners run counter-clockwise from the lowest x and y, so the first point's x tells these
    // squares apart: 4, 0, 20, 2 and 21.
    const auto square = [](double x, double y, double size) { return loop({{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}}); };
    const std::vector<std::vector<GeoPoint>> loops = {
        square(4, 4, 2),    // island inside the hole
        square(0, 0, 10),   // island
        square(20, 0, 3),   // island beside it
        square(2, 2, 6),    // hole of the first island
        square(21, 1, 1),   // hole of the one beside
        loop({{30, 0}, {31, 0}, {32, 0}}),  // no area
    };
    const auto islands = part_islands(loops);
    // Stops the test here on a wrong count, since the lines below index three islands. The square
    // of size 2 lies inside two others, an even number, and so is an island again.
    ASSERT_EQ(islands.size(), 3u);
    // Largest first, each with its own holes.
    EXPECT_EQ(islands[0].loops.size(), 2u);
    // The islands' outer areas are 100, 9 and 4, which fixes their order whatever the order of the
    // input.
    EXPECT_EQ(islands[0].loops[0].front().x, 0);
    EXPECT_EQ(islands[0].loops[1].front().x, 2);
    EXPECT_EQ(islands[1].loops.size(), 2u);
    EXPECT_EQ(islands[1].loops[1].front().x, 21);
    EXPECT_EQ(islands[2].loops.size(), 1u);
    EXPECT_EQ(islands[2].loops[0].front().x, 4);
}

TEST(PartOutline, TheExtentHoldsArcBulgesAndWholeCircles) {
    struct Row {
        const char* name;
        std::vector<std::vector<GeoPoint>> loops;
        Box expected;
    };
    // The clockwise row runs from (2, 2) to (2, 0) about (2, 1), so it also reaches x = 3. The
    // full circle takes the point before it, (5, 5), as its centre and the distance to (7, 5) as
    // its radius 2, giving 3 to 7 both ways.
    const Row rows[] = {
        {"straight", {loop({{1, -1}, {5, -1}, {5, 2}})}, {1, -1, 5, 2}},
        // A half circle from (2, 0) to (2, 2) counter-clockwise bulges to x = 3.
        {"arc bulge", {{pt(0, 0), pt(2, 0), pt(2, 2, 180), pt(0, 2)}}, {0, 0, 3, 2}},
        {"clockwise arc bulge", {{pt(0, 0), pt(0, 2), pt(2, 2), pt(2, 0, -180)}}, {0, 0, 3, 2}},
        {"full circle", {{pt(5, 5), pt(7, 5, 360)}}, {3, 3, 7, 7}},
        {"two loops", {loop({{0, 0}, {1, 0}, {1, 1}}), loop({{-3, 4}, {-2, 4}, {-2, 5}})}, {-3, 0, 1, 5}},
    };
    for (const Row& row : rows) {
        const auto box = loops_extent(row.loops);
        // The box is dereferenced below, so an absent one has to end the test first.
        ASSERT_TRUE(box) << row.name;
        EXPECT_NEAR(box->x0, row.expected.x0, 1e-9) << row.name;
        EXPECT_NEAR(box->y0, row.expected.y0, 1e-9) << row.name;
        EXPECT_NEAR(box->x1, row.expected.x1, 1e-9) << row.name;
        EXPECT_NEAR(box->y1, row.expected.y1, 1e-9) << row.name;
    }
    EXPECT_FALSE(loops_extent({}));
}

}  // namespace
}  // namespace tobrisk::step
