// Component bodies on their footprints, read back with the kernel's STEP reader and held against
// the footprint block the placement rule of the views gives (worked out here on its own, from
// the rule's statement, not through the export's matrix).
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/command_table.h"
#include "common/test_platform.h"
#include "db/db_state.h"
#include "step_export/read_back_test_support.h"

namespace tobrisk {
namespace {

using Json = nlohmann::json;
using testing::joint_box;
using testing::read_solids;
using testing::SolidFacts;

constexpr double kMicron = 1e-3;
constexpr double kThickness = 1.6;

/// Where the part-frame point (lx, ly) of a component lands on the board: IDF turns
/// counter-clockwise, ODB++ clockwise, and the bottom side mirrors x after turning.
std::pair<double, double> on_board(double lx, double ly, double x, double y, double rotation, bool top, bool idf) {
    const double t = rotation * M_PI / 180;
    const double u = idf ? lx * std::cos(t) - ly * std::sin(t) : lx * std::cos(t) + ly * std::sin(t);
    const double v = idf ? lx * std::sin(t) + ly * std::cos(t) : -lx * std::sin(t) + ly * std::cos(t);
    return {x + (top ? u : -u), y + v};
}

/// The footprint block: the extent of the placed outline points, and the z range of the body.
std::array<double, 6> footprint_block(const Json& geometry, const Json& instance, double height, bool idf) {
    const bool top = instance["side"] == "TOP";
    std::array<double, 6> box{1e300, 1e300, top ? kThickness : -height, -1e300, -1e300, top ? kThickness + height : 0};
    for (const auto& loop : geometry) {
        for (const auto& p : loop) {
            auto [bx, by] = on_board(p["x"], p["y"], instance["x"], instance["y"], instance["rotation"], top, idf);
            box[0] = std::min(box[0], bx);
            box[1] = std::min(box[1], by);
            box[3] = std::max(box[3], bx);
            box[4] = std::max(box[4], by);
        }
    }
    return box;
}

void expect_within_micron(const std::array<double, 6>& got, const std::array<double, 6>& expected, const std::string& what) {
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(got[i], expected[i], kMicron) << what << " bound " << i;
}

Json square_board() {
    return Json::parse(R"({"thicknessMm": 1.6, "drilledHoles": [], "outlineLoops": [[
        {"x": 0, "y": 0, "id": 0}, {"x": 60, "y": 0, "id": 0}, {"x": 60, "y": 60, "id": 0}, {"x": 0, "y": 60, "id": 0}]]})");
}

Json loop_of(std::initializer_list<std::pair<double, double>> points) {
    Json loop = Json::array();
    for (auto [x, y] : points) loop.push_back({{"x", x}, {"y", y}});
    return loop;
}

class PartBodiesTest : public testing::TempFolderTest {
protected:
    /// Exports through the command; answers the reply's value and the solids read back.
    std::pair<OrderedJson, std::vector<SolidFacts>> export_project(const Json& project) {
        testing::ScriptedPlatform platform;
        DbState db{"/nonexistent/tobrisk.db"};
        CommandContext ctx{db, platform};
        const std::string path = at("out.step");
        const CommandReply reply = *dispatch_command({"export_step_solid_from_project", {{"project", project}, {"outputPath", path}}}, ctx);
        EXPECT_TRUE(reply.ok) << reply.value.dump();
        if (!reply.ok) return {reply.value, {}};
        return {reply.value, read_solids(path)};
    }
};

TEST_F(PartBodiesTest, EachComponentIsAsTallAsItsOwnHeight) {
    Json project = {{"board", square_board()}, {"metadata", {{"sourceFormat", "odb"}}}};
    project["parts"]["TP"] = {{"heightMm", 1.0}, {"lengthMm", 2}, {"widthMm", 2}};
    // Seventeen test pads of one part on a real board: most 2.65 mm tall, one 0.6 mm.
    project["instances"] = {
        {"TP1", {{"partId", "TP"}, {"x", 10}, {"y", 10}, {"rotation", 0}, {"side", "TOP"}, {"heightMm", 0.6}}},
        {"TP2", {{"partId", "TP"}, {"x", 20}, {"y", 10}, {"rotation", 0}, {"side", "TOP"}, {"heightMm", 2.65}}},
        {"TP3", {{"partId", "TP"}, {"x", 30}, {"y", 10}, {"rotation", 0}, {"side", "BOTTOM"}, {"heightMm", 2.65}}},
        {"TP4", {{"partId", "TP"}, {"x", 40}, {"y", 10}, {"rotation", 0}, {"side", "TOP"}}},
        {"TP5", {{"partId", "TP"}, {"x", 50}, {"y", 10}, {"rotation", 0}, {"side", "TOP"}, {"heightMm", "tall"}}},
    };
    const auto [reply, solids] = export_project(project);
    ASSERT_EQ(solids.size(), 6u);
    const double expected[][2] = {{1.6, 2.2}, {1.6, 4.25}, {-2.65, 0}, {1.6, 2.6}, {1.6, 2.6}};  // z from, to
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(solids[i + 1].box[2], expected[i][0], kMicron) << "TP" << i + 1;
        EXPECT_NEAR(solids[i + 1].box[5], expected[i][1], kMicron) << "TP" << i + 1;
        EXPECT_NEAR(solids[i + 1].volume, 4 * (expected[i][1] - expected[i][0]), 1e-6) << "TP" << i + 1;
    }
}

// Outlines as layout tools draw them, each placed by both formats' rules on both sides: the
// body follows the outline where it can be repaired, and stands as the outline's own bounding
// box on the footprint where it cannot; the reply counts the boxes.
TEST_F(PartBodiesTest, BodiesSitOnTheirFootprints) {
    struct Row {
        const char* name;
        Json geometry;
        double area;  // of the body's footprint
        int boxed;    // per component
    };
    const Row rows[] = {
        // An SOIC body whose outline runs down a line from its top edge and back again. The kernel
        // takes this one as it is; the repair must keep it whole.
        {"zero-width slit", Json::array({loop_of({{0, 0}, {4, 0}, {4, 3}, {2, 3}, {2, 1.5}, {2, 3}, {0, 3}})}), 12, 0},
        {"slit at the loop's start, repeated and collinear points",
         Json::array({loop_of({{2, 1.5}, {2, 3}, {0, 3}, {0, 3}, {0, 1}, {0, 0}, {2, 0}, {4, 0}, {4, 3}, {4, 3}, {2, 3}})}), 12, 0},
        // The same slit down to the far edge: the kernel refused this one as a face.
        {"slit across the body", Json::array({loop_of({{0, 0}, {4, 0}, {4, 3}, {2, 3}, {2, 0}, {2, 3}, {0, 3}})}), 12, 0},
        // A body with a window reached through a cut of no width from the outer edge: the kernel
        // took it, and made a solid of the wrong volume.
        {"bridge to a window", Json::array({loop_of({{0, 0}, {4, 0}, {4, 3}, {2, 3}, {2, 2}, {1, 2}, {1, 1}, {3, 1}, {3, 2}, {2, 2}, {2, 3}, {0, 3}})}),
         12 - 2, 0},
        // Off-centre and crossing itself: no face can follow it, so its bounding box stands in.
        {"off-centre, crossing itself", Json::array({loop_of({{1, -1}, {5, -1}, {5, 2}, {1, 2}, {1, 0}, {3, 0}, {3, 1}, {2, 1}, {2, -0.5}})}), 4 * 3, 1},
    };
    struct Placement {
        const char* format;
        const char* side;
        double rotation;
    };
    const Placement placements[] = {{"idf", "TOP", 90}, {"odb", "TOP", 90}, {"idf", "BOTTOM", 180}, {"odb", "BOTTOM", 270}};
    for (const Row& row : rows) {
        for (const Placement& at : placements) {
            const std::string what = std::string(row.name) + ", " + at.format + " " + at.side;
            Json project = {{"board", square_board()}, {"metadata", {{"sourceFormat", at.format}}}};
            // Its length and width are those of no footprint: a box of them would be off the outline.
            project["parts"]["SO"] = {{"heightMm", 1.5}, {"lengthMm", 6}, {"widthMm", 5}, {"geometry", row.geometry}};
            const Json instance = {{"partId", "SO"}, {"x", 30}, {"y", 20}, {"rotation", at.rotation}, {"side", at.side}};
            project["instances"] = {{"U1", instance}, {"U2", instance}};
            project["instances"]["U2"]["x"] = 40;
            const auto [reply, solids] = export_project(project);
            ASSERT_EQ(solids.size(), 3u) << what;
            EXPECT_EQ(reply.dump(), row.boxed ? R"({"boxedComponents":["U1","U2"],"boxedParts":2})" : R"({"boxedParts":0})") << what;
            const bool idf = std::string(at.format) == "idf";
            expect_within_micron(joint_box({solids[1]}), footprint_block(row.geometry, instance, 1.5, idf), what + ", U1");
            EXPECT_NEAR(solids[1].volume, row.area * 1.5, 1e-6) << what;
        }
    }
}

TEST_F(PartBodiesTest, TheBodyCoversEveryIslandOfItsPackage) {
    // HEADER_2X2 of a real Altium board: two 5.08 × 2.54 mm islands 8 µm apart, both clockwise.
    const Json header = Json::array({
        loop_of({{3.81032512, -1.27999744}, {-1.26967488, -1.27999744}, {-1.26967488, 1.26000256}, {3.81032512, 1.26000256}, {3.81032512, -1.27999744}}),
        loop_of({{3.81032512, -3.82796288}, {-1.26967488, -3.82796288}, {-1.26967488, -1.28796288}, {3.81032512, -1.28796288}, {3.81032512, -3.82796288}}),
    });
    // Three islands side by side, the middle one with a hole and an island inside that hole.
    const Json nested = Json::array({
        loop_of({{0, 0}, {1, 0}, {1, 1}, {0, 1}}), loop_of({{2, 0}, {8, 0}, {8, 6}, {2, 6}}), loop_of({{3, 1}, {7, 1}, {7, 5}, {3, 5}}),
        loop_of({{4, 2}, {6, 2}, {6, 4}, {4, 4}}), loop_of({{9, 0}, {10, 0}, {10, 1}, {9, 1}}),
    });
    struct Row {
        const char* name;
        Json geometry;
        size_t islands;
        double area;
    };
    const Row rows[] = {
        {"HEADER_2X2", header, 2, 2 * 5.08 * 2.54},
        {"islands, a hole and an island in the hole", nested, 4, 1 + (36 - 16) + 4 + 1},
    };
    for (const Row& row : rows) {
        for (const char* side : {"TOP", "BOTTOM"}) {
            Json project = {{"board", square_board()}, {"metadata", {{"sourceFormat", "odb"}}}};
            project["parts"]["J"] = {{"heightMm", 8.5}, {"geometry", row.geometry}};
            const Json instance = {{"partId", "J"}, {"x", 25}, {"y", 30}, {"rotation", 90}, {"side", side}};
            project["instances"] = {{"P1", instance}};
            const auto [reply, solids] = export_project(project);
            const std::string what = std::string(row.name) + " " + side;
            ASSERT_EQ(solids.size(), 1 + row.islands) << what;
            const std::vector<SolidFacts> body(solids.begin() + 1, solids.end());
            expect_within_micron(joint_box(body), footprint_block(row.geometry, instance, 8.5, false), what);
            double volume = 0;
            for (const SolidFacts& s : body) volume += s.volume;
            EXPECT_NEAR(volume, row.area * 8.5, 1e-6) << what;
            EXPECT_EQ(reply.dump(), R"({"boxedParts":0})") << what;
        }
    }
}

}  // namespace
}  // namespace tobrisk
