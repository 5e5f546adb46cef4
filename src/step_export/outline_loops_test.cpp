/*
 * Pins down the loop geometry used for outlines: tidying the points, finding arc centres, planning
 * edges, measuring signed area and picking the outer loop. A point's angle describes the segment
 * that arrives at it, so a loop reads as a path and a closing arc needs its own end point. Most
 * expected values are worked out by hand from one chord, (0, 0) to (10, 0). The tests share only
 * the small point builders and no state, so they can run in any order. The part outline repair
 * calls the same normalizing, arc and area functions, so a changed expectation here also affects
 * component bodies.
 */
#include "step_export/outline_loops.h"

#include <cmath>

#include <gtest/gtest.h>

namespace tobrisk::step {
namespace {

GeoPoint pt(double x, double y, std::optional<double> angle = std::nullopt) { return loop_point(x, y, angle); }

// Sets the angle as well as the centre, because the angle is still what marks the segment as an
// arc and gives its direction.
GeoPoint centred(double x, double y, double angle, double cx, double cy) {
    GeoPoint p = pt(x, y, angle);
    p.arc_center_x = cx;
    p.arc_center_y = cy;
    return p;
}

std::vector<GeoPoint> square(double size) { return {pt(0, 0), pt(size, 0), pt(size, size), pt(0, size)}; }

TEST(OutlineLoops, NormalizingDropsARepeatedClosingPointUnlessItEndsAnArc) {
    struct Row {
        const char* name;
        std::vector<GeoPoint> loop;
        size_t expected;
    };
    // The limit lies between an offset of 1e-7 on both axes (about 1.4e-7 away, dropped) and 2e-6
    // (kept). A closing point with an arc angle must survive, since dropping it would lose the
    // arc; a 360 marker there carries no such segment.
    const Row rows[] = {
        {"empty", {}, 0},
        {"one point", {pt(1, 1)}, 1},
        {"closing repeat", {pt(0, 0), pt(1, 0), pt(1, 1), pt(0, 0)}, 3},
        {"repeat within 1e-6", {pt(0, 0), pt(1, 0), pt(1, 1), pt(1e-7, -1e-7)}, 3},
        {"repeat just outside", {pt(0, 0), pt(1, 0), pt(1, 1), pt(2e-6, 0)}, 4},
        {"closing arc stays", {pt(0, 0), pt(1, 0), pt(1, 1), pt(0, 0, 90)}, 4},
        {"closing full-circle marker dropped", {pt(0, 0), pt(1, 0), pt(1, 1), pt(0, 0, 360)}, 3},
        {"inner duplicates stay", {pt(0, 0), pt(1, 0), pt(1, 0), pt(1, 1)}, 4},
    };
    for (const auto& row : rows) EXPECT_EQ(normalize_loop_points(row.loop).size(), row.expected) << row.name;
}

TEST(OutlineLoops, ArcCentresFollowTheAngleSign) {
    struct Row {
        double angle;
        double cx, cy, radius;
    };
    // For a chord of 10 the radius is 5 / sin(angle / 2) and the centre lies 5 / tan(angle / 2) to
    // the left of travel. At 90 that gives sqrt(50) and y = 5; at 270 the tangent is -1, so the
    // centre crosses to y = -5.
    const Row rows[] = {
        {90, 5, 5, std::sqrt(50.0)},
        {-90, 5, -5, std::sqrt(50.0)},
        {270, 5, -5, std::sqrt(50.0)},
        {180, 5, 0, 5},
    };
    for (const auto& row : rows) {
        auto c = arc_from_angle(0, 0, pt(10, 0, row.angle), row.angle);
        ASSERT_TRUE(c) << row.angle;
        EXPECT_NEAR(c->cx, row.cx, 1e-9) << row.angle;
        EXPECT_NEAR(c->cy, row.cy, 1e-9) << row.angle;
        EXPECT_NEAR(c->radius, row.radius, 1e-9) << row.angle;
    }
    // With centre fields, only the sign of the angle matters.
    auto c = arc_from_angle(0, 0, centred(10, 0, 1, 5, -3), 1);
    ASSERT_TRUE(c);
    // An angle of 1 degree alone would put the centre about 573 above the chord, so getting (5,
    // -3) back shows that the given centre wins.
    EXPECT_NEAR(c->cx, 5, 1e-12);
    EXPECT_NEAR(c->cy, -3, 1e-12);
}

TEST(OutlineLoops, PlansStraightArcAndCircleSegments) {
    // Angle 90 from (0, 0) to (10, 0): a counter-clockwise quarter below the chord.
    auto quarter = build_loop_edges({pt(0, 0), pt(10, 0, 90)});
    ASSERT_TRUE(quarter);
    ASSERT_EQ(quarter->segments.size(), 2u);  // the arc and the straight closing edge
    ASSERT_TRUE(quarter->segments[0].arc_middle);
    EXPECT_NEAR(quarter->segments[0].arc_middle->x, 5, 1e-9);
    // The middle is the centre's y of 5 less the radius of 7.07, about -2.07.
    EXPECT_NEAR(quarter->segments[0].arc_middle->y, 5 - std::sqrt(50.0), 1e-9);
    EXPECT_FALSE(quarter->segments[1].arc_middle);

    auto clockwise = build_loop_edges({pt(0, 0), pt(10, 0, -90)});
    ASSERT_TRUE(clockwise);
    EXPECT_NEAR(clockwise->segments[0].arc_middle->y, std::sqrt(50.0) - 5, 1e-9);

    auto long_way = build_loop_edges({pt(0, 0), pt(10, 0, 270)});
    ASSERT_TRUE(long_way);
    // The long way round has its centre at y = -5, so the middle drops a full radius further, to
    // about -12.07.
    EXPECT_NEAR(long_way->segments[0].arc_middle->y, -5 - std::sqrt(50.0), 1e-9);

    struct Row {
        const char* name;
        std::vector<GeoPoint> loop;
        bool circle;
        size_t segments;
        bool first_is_arc;
    };
    // An angle on the first point has no earlier point to start from, so it is ignored. In the
    // closing-arc row the arc is the second segment, hence first_is_arc is false.
    const Row rows[] = {
        {"square closes with a straight edge", square(10), false, 4, false},
        {"0.0099 is straight", {pt(0, 0), pt(10, 0, 0.0099), pt(10, 10)}, false, 3, false},
        {"0.01 is an arc", {pt(0, 0), pt(10, 0, 0.01), pt(10, 10)}, false, 3, true},
        {"359.89 is an arc", {pt(0, 0), pt(10, 0, 359.89), pt(10, 10)}, false, 3, true},
        {"359.9 on a later point is a circle", {pt(5, 5), pt(8, 5, 359.9), pt(1, 1)}, true, 0, false},
        {"360 on the first point is ignored", {pt(0, 0, 360), pt(10, 0), pt(10, 10)}, false, 3, false},
        {"closing arc onto the first vertex", {pt(0, 0), pt(10, 0), pt(0, 0, 180)}, false, 2, false},
        {"a repeated point adds no edge", {pt(0, 0), pt(10, 0), pt(10, 0), pt(10, 10)}, false, 3, false},
    };
    for (const auto& row : rows) {
        auto plan = build_loop_edges(row.loop);
        ASSERT_TRUE(plan) << row.name << ": " << plan.error().message;
        EXPECT_EQ(plan->full_circle, row.circle) << row.name;
        EXPECT_EQ(plan->segments.size(), row.segments) << row.name;
        // A closed loop has one segment per vertex. A circle plan has no segments, so segments[0]
        // must not be read for it.
        if (!row.circle) {
            EXPECT_EQ(plan->segments.size(), plan->vertices.size()) << row.name;
            EXPECT_EQ(plan->segments[0].arc_middle.has_value(), row.first_is_arc) << row.name;
        }
    }
    // The point before the marker is the centre and the marker lies on the rim, here with radius
    // 3. The trailing (1, 1) does not stop the loop being a circle.
    auto circle = build_loop_edges({pt(5, 5), pt(8, 5, 360), pt(1, 1)});
    EXPECT_NEAR(circle->circle_centre.x, 5, 0);
    EXPECT_NEAR(circle->circle_start.x, 8, 0);
}

TEST(OutlineLoops, PlanningFailuresNameTheProblem) {
    struct Row {
        std::vector<GeoPoint> loop;
        const char* message;
    };
    // Coinciding ends give different messages: without centre fields the chord is blamed, while
    // with a usable centre (radius 1 in the fourth row) the coincidence itself is reported.
    const Row rows[] = {
        {{pt(1, 1), pt(1, 1, 360)}, "Circle radius is too small"},
        {{pt(0, 0), pt(0, 0, 90), pt(1, 1)}, "Arc chord length is too small"},
        {{pt(0, 0), centred(1, 0, 90, 0, 0), pt(1, 1)}, "Arc radius from center metadata is too small"},
        {{pt(0, 0), centred(0, 0, 90, 1, 0)}, "Arc start and end points coincide"},
        {{pt(2, 2), pt(2, 2)}, "Loop did not generate edges"},
    };
    for (const auto& row : rows) {
        auto plan = build_loop_edges(row.loop);
        ASSERT_FALSE(plan) << row.message;
        EXPECT_EQ(plan.error().message, row.message);
    }
    // Loops never reach this check (arcs start at 0.01 degrees); the helper still refuses it.
    auto near_zero = arc_from_angle(0, 0, pt(1, 0, 1e-10), 1e-10);
    ASSERT_FALSE(near_zero);
    EXPECT_EQ(near_zero.error().message, "Arc angle too close to zero");
}

TEST(OutlineLoops, SignedAreaMeasuresArcsAsPolygons) {
    EXPECT_DOUBLE_EQ(loop_signed_area(square(10)), 100);
    auto reversed = square(10);
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_DOUBLE_EQ(loop_signed_area(reversed), -100);
    EXPECT_DOUBLE_EQ(loop_signed_area({pt(0, 0), pt(10, 0)}), 0);
    EXPECT_DOUBLE_EQ(loop_signed_area({pt(0, 0)}), 0);
    // A half circle of radius 5 closed by its chord, in 18 steps: the polygon's area.
    const double half = loop_signed_area({pt(0, 0), pt(10, 0, 180)});
    // Eighteen triangles of 10 degrees give 225 * sin(10°), about 39.07, where the true half disc
    // is 39.27. A change in the step count would therefore fail here.
    EXPECT_NEAR(half, 0.5 * 18 * 25 * std::sin(M_PI / 18), 1e-9);
    // 48-point circle.
    EXPECT_NEAR(loop_signed_area({pt(0, 0), pt(2, 0, 360)}), 0.5 * 48 * 4 * std::sin(2 * M_PI / 48), 1e-9);
    // Steps: 45 degrees takes 5, 30 takes 4, 90 takes 9.
    for (auto [angle, steps] : {std::pair{45.0, 5}, {30.0, 4}, {90.0, 9}}) {
        auto c = arc_from_angle(0, 0, pt(10, 0, angle), angle);
        const double sector = 0.5 * steps * c->radius * c->radius * std::sin(angle * M_PI / 180 / steps);
        const double triangle = 0.5 * 10 * (c->radius * std::cos(angle * M_PI / 360));  // centre to chord
        EXPECT_NEAR(loop_signed_area({pt(0, 0), pt(10, 0, angle)}), sector - triangle, 1e-9) << angle;
    }
}

TEST(OutlineLoops, OuterLoopIsTheFirstWithIdZeroElseTheLargest) {
    // Copies only the coordinates and gives every point of the loop the same id; angles are
    // dropped, so these loops are straight-edged.
    auto board = [](std::vector<GeoPoint> pts, int64_t id) {
        std::vector<BoardOutlinePoint> loop;
        for (auto& p : pts) {
            BoardOutlinePoint b;
            b.x = p.x;
            b.y = p.y;
            b.id = id;
            loop.push_back(b);
        }
        return loop;
    };
    EXPECT_EQ(select_outer_loop({board(square(1), 1), board(square(10), 2)}), 1u);
    EXPECT_EQ(select_outer_loop({board(square(10), 1), board(square(10), 2)}), 1u);  // tie: the later
    EXPECT_EQ(select_outer_loop({board(square(10), 1), board(square(1), 0)}), 1u);   // id 0 wins
    // Here area alone decides: 9, 9 and 1, with the tie again going to the later loop.
    EXPECT_EQ(select_outer_part_loop({square(3), square(3), square(1)}), 1u);

    // True asks for a positive area and false for a negative one. Zero and NaN have no direction
    // to correct, so they must not trigger a reversal.
    EXPECT_FALSE(wire_needs_reversal(true, 5));
    EXPECT_TRUE(wire_needs_reversal(true, -5));
    EXPECT_TRUE(wire_needs_reversal(false, 5));
    EXPECT_FALSE(wire_needs_reversal(false, -5));
    EXPECT_FALSE(wire_needs_reversal(true, 0));
    EXPECT_FALSE(wire_needs_reversal(false, std::nan("")));
}

}  // namespace
}  // namespace tobrisk::step
