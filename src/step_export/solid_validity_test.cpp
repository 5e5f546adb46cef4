// Boards and parts that once came out as solids the kernel's own check refuses, or took the
// kernel's slow cut: each file is read back with the kernel's STEP reader, every solid checked
// by its analyser (read_solids), and the volumes held against an area counted column by column.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/command_table.h"
#include "common/test_platform.h"
#include "db/db_state.h"
#include "step_export/board_holes.h"
#include "step_export/plane_count_test_support.h"
#include "step_export/read_back_test_support.h"

namespace tobrisk {
namespace {

using Json = nlohmann::json;
using testing::read_solids;
using testing::SolidFacts;

constexpr double kThickness = 1.6;

Json outline_of(std::initializer_list<std::pair<double, double>> points) {
    Json loop = Json::array();
    for (auto [x, y] : points) loop.push_back({{"x", x}, {"y", y}, {"id", 0}});
    return loop;
}

Json board_project(Json loop, const std::vector<testing::Disc>& holes = {}) {
    Json project = {{"board", {{"thicknessMm", kThickness}, {"outlineLoops", {std::move(loop)}}, {"drilledHoles", Json::array()}}},
                    {"parts", Json::object()},
                    {"instances", Json::object()}};
    for (const auto& [x, y, r] : holes) project["board"]["drilledHoles"].push_back({{"x", x}, {"y", y}, {"dia", 2 * r}});
    return project;
}

double total_volume(const std::vector<SolidFacts>& solids, size_t from = 0) {
    double v = 0;
    for (size_t i = from; i < solids.size(); ++i) v += solids[i].volume;
    return v;
}

/// The spans of a rectangle's columns.
testing::BoardSpans rectangle_spans(double y0, double y1) {
    return [=](double) { return std::vector<std::pair<double, double>>{{y0, y1}}; };
}

class SolidValidityTest : public testing::TempFolderTest {
protected:
    /// Exports through the command; answers the reply and the solids read back (each checked).
    std::pair<CommandReply, std::vector<SolidFacts>> export_project(const Json& project) {
        testing::ScriptedPlatform platform;
        DbState db{"/nonexistent/tobrisk.db"};
        CommandContext ctx{db, platform};
        const std::string path = at("out.step");
        std::filesystem::remove(path);
        const CommandReply reply = *dispatch_command({"export_step_solid_from_project", {{"project", project}, {"outputPath", path}}}, ctx);
        EXPECT_TRUE(reply.ok) << reply.value.dump();
        if (!reply.ok) return {reply, {}};
        return {reply, read_solids(path)};
    }
};

// Two 6 mm holes 5.9999999 mm apart, one centred on the bottom edge of a 100 × 80 mm board: they
// touch within the tolerance, the second in some directions also touching the edge. The kernel's
// cut of them made solids its check refused (and at 30° a piece of the wrong shape).
TEST_F(SolidValidityTest, HolesTouchingWithinTheToleranceGiveValidSolids) {
    const double gap = 5.9999999;
    std::vector<std::pair<std::string, std::vector<testing::Disc>>> layouts;
    for (double degrees : {0.0, 30.0, 45.0, 90.0, 150.0, 200.0}) {
        const double a = degrees * M_PI / 180;
        layouts.push_back({"second hole at " + std::to_string(degrees) + " degrees", {{40, 0, 3}, {40 + gap * std::cos(a), gap * std::sin(a), 3}}});
    }
    // Random layouts of 6 mm holes, each hole's neighbour 5.9999999 mm off in a random direction,
    // every first one centred on an edge.
    uint64_t seed = 52;
    auto next = [&seed] {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(seed >> 11) / static_cast<double>(1ULL << 53);
    };
    for (int layout = 0; layout < 25; ++layout) {
        std::vector<testing::Disc> holes;
        for (int pair = 0; pair < 3; ++pair) {
            const double x = 10 + next() * 80, y = next() < 0.5 ? 0 : 80, a = next() * 2 * M_PI;
            holes.push_back({x, y, 3});
            holes.push_back({x + gap * std::cos(a), y + gap * std::sin(a), 3});
        }
        layouts.push_back({"random layout " + std::to_string(layout), holes});
    }
    for (const auto& [name, holes] : layouts) {
        const auto [reply, solids] = export_project(board_project(outline_of({{0, 0}, {100, 0}, {100, 80}, {0, 80}}), holes));
        ASSERT_FALSE(solids.empty()) << name;
        for (const SolidFacts& s : solids) EXPECT_TRUE(s.valid) << name;
        EXPECT_NEAR(total_volume(solids), testing::area_outside_discs(0, 100, rectangle_spans(0, 80), holes) * kThickness, 1e-3) << name;
    }
}

// Outlines that touch themselves: a bridge of no width between two areas, or a point passed twice.
// Each area is a solid of its own; as one solid, the kernel's check refused it.
TEST_F(SolidValidityTest, OutlinesThatTouchThemselvesSplitIntoValidPieces) {
    struct Row {
        const char* name;
        Json board;                  // the board's outline
        std::vector<double> areas;   // of the board's pieces, largest first
        Json part;                   // a part's outline, placed once
        std::vector<double> bodies;  // the areas of its islands
    };
    const Json square_board = outline_of({{0, 0}, {50, 0}, {50, 50}, {0, 50}});
    const Row rows[] = {
        {"board pinched by a bridge of no width",
         outline_of({{0, 0}, {10, 0}, {10, 5}, {20, 5}, {20, 0}, {30, 0}, {30, 10}, {20, 10}, {20, 5}, {10, 5}, {10, 10}, {0, 10}}), {100, 100}, nullptr, {}},
        {"board pinched at a point", outline_of({{0, 0}, {10, 0}, {10, 5}, {20, 0}, {30, 0}, {30, 10}, {20, 10}, {10, 5}, {10, 10}, {0, 10}}),
         {150, 100}, nullptr, {}},
        {"part drawn as a figure of eight", square_board, {2500},
         Json::array({outline_of({{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 1}, {0, 1}})}), {1, 1}},
        {"the same figure with a bridge", square_board, {2500},
         Json::array({outline_of({{0, 0}, {1, 0}, {1, 1}, {1.5, 1}, {1.5, 0.5}, {2, 0.5}, {2, 2}, {1.5, 2}, {1.5, 1}, {1, 1}, {0, 1}})}), {1, 0.75}},
    };
    for (const Row& row : rows) {
        Json project = board_project(row.board);
        if (!row.part.is_null()) {
            project["parts"]["P"] = {{"heightMm", 1}, {"geometry", row.part}};
            project["instances"]["U1"] = {{"partId", "P"}, {"x", 10}, {"y", 10}, {"rotation", 0}, {"side", "TOP"}};
        }
        const auto [reply, solids] = export_project(project);
        ASSERT_EQ(solids.size(), row.areas.size() + row.bodies.size()) << row.name;
        for (size_t i = 0; i < row.areas.size(); ++i) EXPECT_NEAR(solids[i].volume, row.areas[i] * kThickness, 1e-6) << row.name << " piece " << i;
        double bodies = 0;
        for (double a : row.bodies) bodies += a;
        EXPECT_NEAR(total_volume(solids, row.areas.size()), bodies, 1e-6) << row.name;
        EXPECT_EQ(reply.value.dump(), R"({"boxedParts":0})") << row.name;
    }
}

// A slit of no width down from the top edge, and a row of overlapping 0.5 mm holes across the
// bottom edge (mouse bites): the slit goes, the holes are taken out in the plane.
TEST_F(SolidValidityTest, ASlitOutlineWithMouseBitesKeepsItsCountedArea) {
    std::vector<testing::Disc> bites;
    for (int i = 0; i < 120; ++i) bites.push_back({5 + i * 0.1, 0.1, 0.25});
    const auto [reply, solids] = export_project(board_project(outline_of({{0, 0}, {30, 0}, {30, 20}, {15, 20}, {15, 10}, {15, 20}, {0, 20}}), bites));
    ASSERT_EQ(solids.size(), 1u);
    EXPECT_NEAR(solids[0].volume, testing::area_outside_discs(0, 30, rectangle_spans(0, 20), bites) * kThickness, 1e-4);
}

// The same 5 mm hole drilled 200 times, its centre a tenth of a micron further along each time
// or scattered within a tenth of a micron: one hole to the plane work, and the board holds the
// area of all of them.
TEST_F(SolidValidityTest, HolesDrilledAgainAFractionOfAMicronOffAreOneHole) {
    std::vector<testing::Disc> chain, scatter;
    uint64_t seed = 5;
    auto next = [&seed] {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(seed >> 11) / static_cast<double>(1ULL << 53);
    };
    for (int i = 0; i < 200; ++i) {
        chain.push_back({50 + i * 1e-4, 40, 2.5});
        scatter.push_back({20 + (next() - 0.5) * 1e-4, 0 + (next() - 0.5) * 1e-4, 2.5});  // across the edge
    }
    // Holes of one position and size to three decimals are one hole, the first of them.
    auto first_of_each_key = [](const std::vector<testing::Disc>& holes) {
        std::set<std::string> keys;
        std::vector<testing::Disc> out;
        for (const auto& [x, y, r] : holes) {
            char key[96];
            std::snprintf(key, sizeof key, "%.3f,%.3f,%.3f", x, y, 2 * r);
            if (keys.insert(key).second) out.push_back({x, y, r});
        }
        return out;
    };
    for (const auto& [name, holes] : {std::pair{"a chain", chain}, std::pair{"a scatter across the edge", scatter}}) {
        const auto [reply, solids] = export_project(board_project(outline_of({{0, 0}, {100, 0}, {100, 80}, {0, 80}}), holes));
        ASSERT_EQ(solids.size(), 1u) << name;
        const double area = testing::area_outside_discs(0, 100, rectangle_spans(0, 80), first_of_each_key(holes));
        EXPECT_NEAR(solids[0].volume, area * kThickness, 1e-4) << name;
    }
}

// A round board traced as 8,000 points, with a hole across its edge: modelled round, its volume
// that of the traced polygon to the micron by which the arcs may stray from it.
TEST_F(SolidValidityTest, ARoundBoardTracedPointByPointIsModelledRound) {
    const int n = 8000;
    const double r = 50;
    Json loop = Json::array();
    for (int i = 0; i < n; ++i) loop.push_back({{"x", r * std::cos(2 * M_PI * i / n)}, {"y", r * std::sin(2 * M_PI * i / n)}, {"id", 0}});
    const std::vector<testing::Disc> holes = {{50, 0, 2}, {0, 0, 1}};
    const auto [reply, solids] = export_project(board_project(loop, holes));
    ASSERT_EQ(solids.size(), 1u);
    const testing::BoardSpans spans = [&](double x) {
        // The polygon's column at x: the chords either side, by the vertices around x.
        const double a = std::acos(std::clamp(x / r, -1.0, 1.0));
        const double step = 2 * M_PI / n;
        const double a0 = std::floor(a / step) * step, a1 = a0 + step;
        const double t = (std::cos(a0) * r - x) / (std::cos(a0) * r - std::cos(a1) * r);
        const double top = std::sin(a0) * r + t * (std::sin(a1) * r - std::sin(a0) * r);
        return std::vector<std::pair<double, double>>{{-top, top}};
    };
    const double perimeter = 2 * M_PI * r;
    EXPECT_NEAR(solids[0].volume, testing::area_outside_discs(-r, r, spans, holes) * kThickness, perimeter * 1e-3 * kThickness);
    EXPECT_NEAR(solids[0].box[0], -r, 1e-3);
    EXPECT_NEAR(solids[0].box[4], r, 1e-3);
}

TEST(MergeCoincidentHoles, LeavesOutOnlyHolesTheKeptOnesCover) {
    struct Row {
        const char* name;
        std::vector<step::DrillCircle> holes;
        std::vector<size_t> kept;  // indices into holes
    };
    std::vector<step::DrillCircle> chain;
    for (int i = 0; i < 50; ++i) chain.push_back({i * 1e-4, 0, 1});
    std::vector<step::DrillCircle> ring;  // round the first hole's circle, none holding its centre
    for (int k = 0; k < 12; ++k) ring.push_back({std::cos(k * M_PI / 6), std::sin(k * M_PI / 6), 0.4});
    ring.insert(ring.begin(), {0, 0, 1});
    const Row rows[] = {
        {"one hole twice", {{0, 0, 1}, {0, 0, 1}}, {1}},
        {"half a micron off", {{0, 0, 1}, {5e-4, 0, 1}, {5, 5, 1}}, {1, 2}},
        {"two microns off", {{0, 0, 1}, {2e-3, 0, 1}}, {0, 1}},
        {"inside a larger one", {{0, 0, 0.5}, {0.2, 0, 1}}, {1}},
        {"a chain a tenth of a micron a step", chain, {0, 49}},
        {"a ring round a circle", ring, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
    };
    for (const Row& row : rows) {
        const auto merged = step::merge_coincident_holes(row.holes);
        ASSERT_EQ(merged.size(), row.kept.size()) << row.name;
        for (size_t i = 0; i < merged.size(); ++i) {
            EXPECT_EQ(merged[i].x, row.holes[row.kept[i]].x) << row.name;
            EXPECT_EQ(merged[i].y, row.holes[row.kept[i]].y) << row.name;
        }
    }
}

}  // namespace
}  // namespace tobrisk
