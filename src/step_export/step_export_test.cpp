// The whole export, checked by reading the written file back with the kernel's STEP reader.
#include "step_export/step_export.h"

#include <cmath>
#include <fstream>
#include <limits>

#include <gtest/gtest.h>

#include "common/atomic_file.h"
#include "common/command_table.h"
#include "common/test_platform.h"
#include "db/db_state.h"
#include "step_export/board_region.h"
#include "step_export/plane_count_test_support.h"
#include "step_export/read_back_test_support.h"

namespace tobrisk {
namespace {

using testing::read_solids;
using testing::SolidFacts;

using Json = nlohmann::json;

void expect_box(const SolidFacts& f, std::array<double, 6> expected, const char* what) {
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(f.box[i], expected[i], 1e-4) << what << " bound " << i;
}

// A 40 × 30 board whose top right corner is a quarter circle of radius 5, 1.2 mm thick, with
// one 2 mm hole (listed twice); a top resistor, a bottom chip with a footprint outline, and a
// circular part.
Json sample_project() {
    return Json::parse(R"({
      "metadata": {"sourceFileName": "C:\\boards\\demo.emn", "sourceFormat": "idf"},
      "board": {
        "thicknessMm": 1.2,
        "outlineLoops": [[
          {"x": 0, "y": 0, "id": 0}, {"x": 40, "y": 0, "id": 0}, {"x": 40, "y": 25, "id": 0},
          {"x": 35, "y": 30, "id": 0, "angle": 90}, {"x": 0, "y": 30, "id": 0}, {"x": 0, "y": 0, "id": 0}
        ]],
        "drilledHoles": [{"x": 10, "y": 10, "dia": 2}, {"x": 10.0001, "y": 10, "dia": 2}, {"x": 3, "y": 3, "dia": 0}]
      },
      "parts": {
        "RES": {"lengthMm": 4, "widthMm": 2, "heightMm": 1},
        "CHIP": {"heightMm": 2, "geometry": [[{"x": 0, "y": 0}, {"x": 3, "y": 0}, {"x": 3, "y": 1}, {"x": 0, "y": 1}]]},
        "CAN": {"heightMm": 5, "geometry": [[{"x": 0, "y": 0}, {"x": 2, "y": 0, "angle": 360}]]}
      },
      "instances": {
        "R1": {"partId": "RES", "x": 20, "y": 10, "rotation": 90, "side": "TOP"},
        "U2": {"partId": "CHIP", "x": 10, "y": 20, "rotation": 0, "side": "BOTTOM"},
        "c3": {"partId": "CAN", "x": 30, "y": 12, "rotation": 0, "side": "Top"},
        "X9": {"partId": "MISSING", "x": 0, "y": 0, "rotation": 0, "side": "TOP"}
      }
    })");
}

class StepExportTest : public testing::TempFolderTest {
protected:
    std::string export_project(const Json& project, const std::string& name = "out.step") {
        const std::string path = at(name);
        auto status = export_step_solid_from_project(project, path);
        EXPECT_TRUE(status) << (status ? "" : status.error().message);
        return path;
    }
    std::string text_of(const std::string& path) {
        auto text = read_whole_file(path);
        return text ? *text : std::string();
    }
};

TEST_F(StepExportTest, WritesTheBoardAndEachPlacedComponentAsSolids) {
    const std::string path = export_project(sample_project());
    const auto solids = read_solids(path);
    ASSERT_EQ(solids.size(), 4u);  // board, c3, R1, U2 (X9 has no part)

    const double corner_cut = 25 - 25 * M_PI / 4;  // a 5 × 5 square less its quarter circle
    const double board_area = 40 * 30 - corner_cut - M_PI;
    EXPECT_NEAR(solids[0].volume, board_area * 1.2, 1e-3);
    expect_box(solids[0], {0, 0, 0, 40, 30, 1.2}, "board");

    EXPECT_NEAR(solids[1].volume, M_PI * 4 * 5, 1e-3);
    expect_box(solids[1], {28, 10, 1.2, 32, 14, 6.2}, "c3, circular");

    EXPECT_NEAR(solids[2].volume, 4 * 2 * 1, 1e-6);
    expect_box(solids[2], {19, 8, 1.2, 21, 12, 2.2}, "R1, turned a quarter on top");

    // Bottom side, IDF rule: the footprint is mirrored in x, so (3, 1) lands at (7, 21).
    EXPECT_NEAR(solids[3].volume, 3 * 1 * 2, 1e-6);
    expect_box(solids[3], {7, 20, -2, 10, 21, 0}, "U2, under the board");
}

TEST_F(StepExportTest, PlacesPartsByTheSourceFormatsRule) {
    struct Row {
        const char* format;
        const char* side;
        double rotation;
        std::array<double, 6> box;
    };
    // Footprint (0, 0)–(3, 1), 2 mm high, at (10, 20) on a 1.2 mm board. IDF turns
    // counter-clockwise, ODB++ clockwise; the bottom side mirrors x and hangs below.
    const Row rows[] = {
        {"idf", "bot", 90, {10, 20, -2, 11, 23, 0}},
        {"odb", "BOTTOM", 90, {9, 17, -2, 10, 20, 0}},
        {"odb", "bottom", 0, {7, 20, -2, 10, 21, 0}},
        {"idf", "TOP", 90, {9, 20, 1.2, 10, 23, 3.2}},
        {"odb", "TOP", 90, {10, 17, 1.2, 11, 20, 3.2}},
        {"idf", "", 0, {10, 20, 1.2, 13, 21, 3.2}},  // only BOTTOM and BOT are the bottom side
        {"idf", "T", 0, {10, 20, 1.2, 13, 21, 3.2}},
        {"idf", "\u00A0bot\u3000", 90, {10, 20, -2, 11, 23, 0}},  // Unicode blanks trimmed as the page does
    };
    for (const auto& row : rows) {
        Json project = sample_project();
        project["metadata"]["sourceFormat"] = row.format;
        project["instances"] = Json::object();
        project["instances"]["U2"] = {{"partId", "CHIP"}, {"x", 10}, {"y", 20}, {"rotation", row.rotation}, {"side", row.side}};
        const auto solids = read_solids(export_project(project));
        ASSERT_EQ(solids.size(), 2u);
        expect_box(solids[1], row.box, (std::string(row.format) + " " + row.side).c_str());
    }
}

TEST_F(StepExportTest, NamesAndColoursEverySolid) {
    const std::string text = text_of(export_project(sample_project()));
    ASSERT_TRUE(text.starts_with("ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION(('Open CASCADE Model'),'2;1');\nFILE_NAME('','"));
    EXPECT_NE(text.find("',(''),('Tobrisk'),'Open CASCADE STEP processor 7.6','Tobrisk','');\nFILE_SCHEMA(('ISO-10303-042'));\n"
                        "ENDSEC;\nDATA;\n#1 = APPLICATION_PROTOCOL_DEFINITION("),
              std::string::npos);
    EXPECT_NE(text.find("\n#10 = ADVANCED_BREP_SHAPE_REPRESENTATION('', (#16, #"), std::string::npos);
    EXPECT_NE(text.find("\n#16 = MANIFOLD_SOLID_BREP('demo_PCB',#"), std::string::npos);
    for (const char* name : {"'c3'", "'R1'", "'U2'"}) EXPECT_NE(text.find("MANIFOLD_SOLID_BREP(" + std::string(name)), std::string::npos) << name;
    EXPECT_EQ(text.find("X9"), std::string::npos);
    EXPECT_NE(text.find("COLOUR_RGB('PCB_GREEN', 0.100000, 0.480000, 0.240000);"), std::string::npos);
    EXPECT_NE(text.find("COLOUR_RGB('COMPONENT_GRAY', 0.760000, 0.760000, 0.760000);"), std::string::npos);
    EXPECT_TRUE(text.ends_with(");\nENDSEC;\nEND-ISO-10303-21;\n"));
    // Every entity on its own line.
    size_t lines = 0, entities = 0;
    for (size_t pos = text.find("DATA;\n") + 6; pos < text.size();) {
        size_t eol = text.find('\n', pos);
        std::string_view line(text.data() + pos, eol - pos);
        ++lines;
        if (line.starts_with("#")) ++entities;
        pos = eol + 1;
    }
    EXPECT_EQ(lines - entities, 5u + 2u);  // #11's five continuation lines, ENDSEC, END
}

TEST_F(StepExportTest, HolesThatOverlapOrCrossTheOutlineAreCutInstead) {
    Json project = sample_project();
    project["instances"] = Json::object();
    project["board"]["drilledHoles"] = Json::parse(R"([
      {"x": 10, "y": 10, "dia": 2}, {"x": 11, "y": 10, "dia": 2},
      {"x": 0, "y": 15, "dia": 2},
      {"x": 20, "y": 20, "dia": 1}
    ])");
    const auto solids = read_solids(export_project(project));
    ASSERT_EQ(solids.size(), 1u);
    const double lens = 2 * std::acos(0.5) - 0.5 * std::sqrt(3.0);  // overlap of two unit circles 1 apart
    const double area = 40 * 30 - (25 - 25 * M_PI / 4) - (2 * M_PI - lens) - M_PI / 2 - M_PI / 4;
    EXPECT_NEAR(solids[0].volume, area * 1.2, 1e-3);
}

TEST_F(StepExportTest, FailuresAnswerTheirMessageAndWriteNothing) {
    struct Row {
        const char* name;
        std::function<void(Json&)> edit;
        const char* message;  // the whole text, or its start when it ends with ": "
    };
    const Row rows[] = {
        {"not an object", [](Json& p) { p = Json::array(); }, "Invalid project payload: "},
        {"no board", [](Json& p) { p.erase("board"); }, "Invalid project payload: "},
        {"empty outline", [](Json& p) { p["board"]["outlineLoops"] = Json::array(); }, "Board outline is empty"},
        {"one-point loop", [](Json& p) { p["board"]["outlineLoops"] = Json::parse(R"([[{"x":1,"y":1,"id":0}]])"); },
         "Failed to derive valid board outline wires"},
        {"repeated point", [](Json& p) { p["board"]["outlineLoops"] = Json::parse(R"([[{"x":1,"y":1,"id":0},{"x":1,"y":1,"id":0}]])"); },
         "Failed to derive valid board outline wires"},
        {"zero-chord arc", [](Json& p) {
             p["board"]["outlineLoops"] = Json::parse(R"([[{"x":0,"y":0,"id":0},{"x":9,"y":0,"id":0},{"x":9,"y":0,"id":0,"angle":45},{"x":0,"y":9,"id":0}]])");
         }, "Arc chord length is too small"},
        {"bow tie", [](Json& p) {
             p["board"]["outlineLoops"] = Json::parse(R"([[{"x":0,"y":0,"id":0},{"x":10,"y":10,"id":0},{"x":10,"y":0,"id":0},{"x":0,"y":10,"id":0}]])");
         }, "Failed to build board face from outline: "},
    };
    for (const auto& row : rows) {
        Json project = sample_project();
        row.edit(project);
        const std::string path = at("never.step");
        auto status = export_step_solid_from_project(project, path);
        ASSERT_FALSE(status) << row.name;
        const std::string expected = row.message;
        if (expected.ends_with(": ")) {
            EXPECT_TRUE(status.error().message.starts_with(expected)) << row.name << ": " << status.error().message;
            EXPECT_GT(status.error().message.size(), expected.size()) << row.name;
        } else {
            EXPECT_EQ(status.error().message, expected) << row.name;
        }
        EXPECT_FALSE(std::filesystem::exists(path)) << row.name;
    }
}

TEST_F(StepExportTest, ACutOutAndABadPartProfileStillExport) {
    Json project = sample_project();
    // The small square comes first and no loop starts with id 0: the larger one is outer.
    project["board"]["outlineLoops"] = Json::parse(R"([
      [{"x":5,"y":5,"id":2},{"x":5,"y":7,"id":2},{"x":7,"y":7,"id":2},{"x":7,"y":5,"id":2}],
      [{"x":0,"y":0,"id":1},{"x":0,"y":20,"id":1},{"x":20,"y":20,"id":1},{"x":20,"y":0,"id":1}]
    ])");
    project["board"]["drilledHoles"] = Json::array();
    project["board"]["thicknessMm"] = 0;
    project["parts"]["RES"]["geometry"] = Json::parse(R"([[{"x":0,"y":0},{"x":0,"y":0,"angle":90},{"x":1,"y":1}]])");
    project["instances"] = Json::parse(R"({"R1": {"partId": "RES", "x": 10, "y": 10, "rotation": 0, "side": "TOP"}})");
    const auto solids = read_solids(export_project(project));
    ASSERT_EQ(solids.size(), 2u);
    EXPECT_NEAR(solids[0].volume, (400 - 4) * 1.6, 1e-6);
    // The outline's own extent, on its footprint, in place of the profile (not the part's
    // length by width centred on the placement point).
    expect_box(solids[1], {10, 10, 1.6, 11, 11, 2.6}, "the outline's extent in place of the profile");
}

TEST_F(StepExportTest, TheCommandCreatesFoldersAndReportsWriteFailures) {
    testing::ScriptedPlatform platform;
    DbState db{"/nonexistent/tobrisk.db"};
    CommandContext ctx{db, platform};
    auto call = [&](Json args) { return *dispatch_command({"export_step_solid_from_project", std::move(args)}, ctx); };

    const std::string nested = at("a/b/board.step");
    auto ok = call({{"project", sample_project()}, {"outputPath", nested}});
    EXPECT_TRUE(ok.ok) << ok.value.dump();
    EXPECT_EQ(ok.value.dump(), R"({"boxedParts":0})");  // every outline of the sample is modelled
    EXPECT_TRUE(text_of(nested).starts_with("ISO-10303-21;"));

    // Any JSON reaches the body, which names the problem.
    auto bad = call({{"project", nullptr}, {"outputPath", nested}});
    EXPECT_FALSE(bad.ok);
    EXPECT_TRUE(bad.value.get<std::string>().starts_with("Invalid project payload: "));

    auto missing = call({{"outputPath", nested}});
    EXPECT_FALSE(missing.ok);

    std::filesystem::create_directories(at("folder.step"));
    auto folder = call({{"project", sample_project()}, {"outputPath", at("folder.step")}});
    EXPECT_EQ(folder.value, "Failed to write STEP file: Is a directory (os error 21)");

    std::ofstream(at("plain")) << "x";
    auto below_file = call({{"project", sample_project()}, {"outputPath", at("plain/sub/x.step")}});
    EXPECT_EQ(below_file.value, "Failed to create output directory: Not a directory (os error 20)");

    // A failed export leaves the previous file as it was.
    const std::string before = text_of(nested);
    Json empty = sample_project();
    empty["board"]["outlineLoops"] = Json::array();
    auto failed = call({{"project", empty}, {"outputPath", nested}});
    EXPECT_EQ(failed.value, "Board outline is empty");
    EXPECT_EQ(text_of(nested), before);
}

// Projects that once took the program down, wrote a solid of no volume or wrote what was not
// asked for: each is answered through the command, as an error or as a file whose every solid
// the kernel reads back with a volume.
TEST_F(StepExportTest, EveryProjectIsAnsweredAsAnErrorOrASoundFile) {
    struct Row {
        const char* name;
        std::function<void(Json&)> edit;
        const char* error;  // nullptr: a file; else the whole text, or its start when it ends with ": "
        size_t solids = 0;  // of the file
        std::string path = "out/board.step";
    };
    auto part = [](const char* key, double value) {
        return [=](Json& p) { p["parts"]["RES"][key] = value; };
    };
    auto board = [](const char* loops) {
        return [=](Json& p) {
            p["board"]["outlineLoops"] = Json::parse(loops);
            p["board"]["drilledHoles"] = Json::array();
        };
    };
    auto circle_with_hole = [](double size) {
        return [=](Json& p) {
            p["board"]["outlineLoops"] = {{{{"x", 10.68}, {"y", size}, {"id", 0}}, {{"x", 360}, {"y", 8.81}, {"id", 0}, {"angle", 360}}}};
            p["board"]["drilledHoles"] = {{{"x", 32}, {"y", 33}, {"dia", size / 3.7}}};
        };
    };
    const Row rows[] = {
        {"height 1e-7", part("heightMm", 1e-7), "Failed to build the solid of component R1: its size (4 × 2 × 1e-07 mm) cannot be modelled"},
        {"length and width 1e-8", [](Json& p) { p["parts"]["RES"]["lengthMm"] = 1e-8; p["parts"]["RES"]["widthMm"] = 1e-8; },
         "Failed to build the solid of component R1: its size (1e-08 × 1e-08 × 1 mm) cannot be modelled"},
        // Every value that reaches the model stays within a kilometre.
        {"height 1e100", part("heightMm", 1e100), "Failed to build the solid of component R1: The height of 1e+100 mm reaches past 1000000 mm."},
        {"length 1e100", part("lengthMm", 1e100), "Failed to build the solid of component R1: The length of 1e+100 mm reaches past 1000000 mm."},
        {"width 2e6", part("widthMm", 2e6), "Failed to build the solid of component R1: The width of 2e+06 mm reaches past 1000000 mm."},
        {"height 1e7 of the component itself", [](Json& p) { p["instances"]["R1"]["heightMm"] = 1e7; },
         "Failed to build the solid of component R1: The height of 1e+07 mm reaches past 1000000 mm."},
        {"board 1e7 mm thick", [](Json& p) { p["board"]["thicknessMm"] = 1e7; }, "The board thickness of 1e+07 mm reaches past 1000000 mm."},
        {"position 1e300", [](Json& p) { p["instances"]["R1"]["x"] = 1e300; },
         "Failed to place component R1: The position (1e+300, 10 mm) reaches past 1000000 mm."},
        {"position -2e6", [](Json& p) { p["instances"]["U2"]["y"] = -2e6; },
         "Failed to place component U2: The position (10, -2e+06 mm) reaches past 1000000 mm."},
        {"part outline reaching 1e300", [](Json& p) { p["parts"]["CHIP"]["geometry"][0][1]["x"] = 1e300; },
         "Failed to build the solid of component U2: The outline reaches past 1000000 mm."},
        {"part circle 1e7 across", [](Json& p) { p["parts"]["CAN"]["geometry"][0][1]["x"] = 5e6; },
         "Failed to build the solid of component c3: The outline reaches past 1000000 mm."},
        {"hole far off the board", [](Json& p) { p["board"]["drilledHoles"] = Json::parse(R"([{"x":1e300,"y":5,"dia":1}])"); },
         "Failed to build board face from outline: Holes that touch the outline cannot be cut when they reach past 1000000 mm."},
        {"hole 1e7 wide", [](Json& p) { p["board"]["drilledHoles"] = Json::parse(R"([{"x":20,"y":15,"dia":1e7}])"); },
         "Failed to build board face from outline: Holes that touch the outline cannot be cut when they reach past 1000000 mm."},
        {"within a kilometre", [](Json& p) { p["instances"]["R1"]["x"] = 9.9e5; p["parts"]["RES"]["heightMm"] = 9e5; }, nullptr, 4},
        {"two-point board loop", board(R"([[{"x":0,"y":0,"id":0},{"x":30,"y":0,"id":0},{"x":0,"y":0,"id":0}]])"),
         "Failed to build board face from outline: The outline encloses no area."},
        {"two-point part profile", [](Json& p) { p["parts"]["CHIP"]["geometry"] = Json::parse(R"([[{"x":0,"y":0},{"x":3,"y":0},{"x":0,"y":0}]])"); },
         nullptr, 4},
        {"rotation 5.7e307", [](Json& p) { p["instances"]["R1"]["rotation"] = 5.7e307; p["instances"]["U2"]["rotation"] = -1.7e308; }, nullptr, 4},
        // The bridge's reader refuses numbers past the largest double; a caller in code can still pass them.
        {"infinite position", [](Json& p) { p["instances"]["R1"]["x"] = std::numeric_limits<double>::infinity(); },
         "Failed to place component R1: its position or rotation is not a finite number"},
        {"infinite outline point", [](Json& p) { p["board"]["outlineLoops"][0][1]["x"] = std::numeric_limits<double>::infinity(); },
         "Failed to build board face from outline: "},
        {"huge outline", board(R"([[{"x":0,"y":0,"id":0},{"x":1e300,"y":0,"id":0},{"x":1e300,"y":1e-300,"id":0}]])"),
         "Failed to build board face from outline: Straight edge could not be built"},
        {"cut-out crossing the outline", board(R"([[{"x":0,"y":0,"id":0},{"x":20,"y":0,"id":0},{"x":20,"y":20,"id":0},{"x":0,"y":20,"id":0}],
                                                   [{"x":15,"y":5,"id":1},{"x":25,"y":5,"id":1},{"x":25,"y":8,"id":1},{"x":15,"y":8,"id":1}]])"),
         "Failed to build board face from outline: "},
        {"nested cut-outs", board(R"([[{"x":0,"y":0,"id":0},{"x":20,"y":0,"id":0},{"x":20,"y":20,"id":0},{"x":0,"y":20,"id":0}],
                                      [{"x":2,"y":2,"id":1},{"x":10,"y":2,"id":1},{"x":10,"y":10,"id":1},{"x":2,"y":10,"id":1}],
                                      [{"x":4,"y":4,"id":2},{"x":6,"y":4,"id":2},{"x":6,"y":6,"id":2},{"x":4,"y":6,"id":2}]])"),
         "Failed to build board face from outline: "},
        {"overlapping cut-outs", board(R"([[{"x":0,"y":0,"id":0},{"x":20,"y":0,"id":0},{"x":20,"y":20,"id":0},{"x":0,"y":20,"id":0}],
                                           [{"x":2,"y":2,"id":1},{"x":10,"y":2,"id":1},{"x":10,"y":4,"id":1},{"x":2,"y":4,"id":1}],
                                           [{"x":8,"y":1,"id":2},{"x":9,"y":1,"id":2},{"x":9,"y":6,"id":2},{"x":8,"y":6,"id":2}]])"),
         "Failed to build board face from outline: "},
        // Past a kilometre the kernel fails its own way: its cut of a hole crossing this circle
        // 1e9 mm across, or of the two holes below, never ended, and its analyser of the loop
        // below read a null curve.
        {"hole crossing a circle 1e9 mm across", circle_with_hole(1e9),
         "Failed to build board face from outline: The outline reaches past 1000000 mm."},
        {"hole crossing a circle 1e5 mm across", circle_with_hole(1e5), nullptr, 4},
        {"overlapping holes 1e10 mm wide", [](Json& p) {
             p["board"]["drilledHoles"] = Json::parse(R"([{"x":16.38,"y":37,"dia":5e9},{"x":-3.7e9,"y":6,"dia":8e9}])");
         },
         "Failed to build board face from outline: Holes that touch the outline cannot be cut when they reach past 1000000 mm."},
        {"loop reaching 1e308 mm", board(R"([[{"x":-1e308,"y":11.29,"id":0,"angle":15.32},{"x":1e308,"y":-9.63,"id":0,"angle":359.9999999},
                                             {"x":-3.94,"y":-2.55,"id":0,"arcCenterX":18.08,"arcCenterY":1e308},{"x":4e17,"y":-3e18,"id":0}]])"),
         "Failed to build board face from outline: The outline reaches past 1000000 mm."},
        {"path with a NUL", [](Json&) {}, "Failed to write STEP file: Invalid argument (os error 22)", 0, std::string("out/a\0b.step", 13)},
        {"path ending in a slash", [](Json&) {}, "Failed to write STEP file: Is a directory (os error 21)", 0, "out/folder/"},
    };
    testing::ScriptedPlatform platform;
    DbState db{"/nonexistent/tobrisk.db"};
    CommandContext ctx{db, platform};
    for (const Row& row : rows) {
        std::filesystem::remove_all(at("out"));
        Json project = sample_project();
        row.edit(project);
        const std::string path = at(row.path);
        const CommandReply reply = *dispatch_command({"export_step_solid_from_project", {{"project", project}, {"outputPath", path}}}, ctx);
        if (row.error) {
            ASSERT_FALSE(reply.ok) << row.name;
            const std::string got = reply.value.get<std::string>();
            const std::string expected = row.error;
            if (expected.ends_with(": ")) {
                EXPECT_TRUE(got.starts_with(expected) && got.size() > expected.size()) << row.name << ": " << got;
            } else {
                EXPECT_EQ(got, expected) << row.name;
            }
            EXPECT_FALSE(std::filesystem::exists(at("out"))) << row.name << ": nothing is made";
            continue;
        }
        ASSERT_TRUE(reply.ok) << row.name << ": " << reply.value.dump();
        EXPECT_EQ(text_of(path).find("NAN"), std::string::npos) << row.name;
        const auto solids = read_solids(path);
        EXPECT_EQ(solids.size(), row.solids) << row.name;
        for (const auto& solid : solids) EXPECT_GT(solid.volume, 1e-6) << row.name;
    }
}

// Overlapping holes clear of the outline are cut as a group of their own; a ring of them leaves
// an island of board, which keeps the hole drilled inside it.
TEST_F(StepExportTest, ARingOfOverlappingHolesLeavesAnIslandWithItsOwnHole) {
    Json project = sample_project();
    project["instances"] = Json::object();
    project["board"]["outlineLoops"] = Json::parse(R"([[{"x":0,"y":0,"id":0},{"x":40,"y":0,"id":0},{"x":40,"y":30,"id":0},{"x":0,"y":30,"id":0}]])");
    // Eight holes of radius 1.2 on a circle of radius 2.5: each overlaps its neighbours only.
    const int n = 8;
    const double r = 1.2, ring = 2.5;
    project["board"]["drilledHoles"] = Json::array();
    for (int k = 0; k < n; ++k) {
        const double a = 2 * M_PI * k / n;
        project["board"]["drilledHoles"].push_back({{"x", 20 + ring * std::cos(a)}, {"y", 15 + ring * std::sin(a)}, {"dia", 2 * r}});
    }
    project["board"]["drilledHoles"].push_back({{"x", 20}, {"y", 15}, {"dia", 1}});  // inside the island
    project["board"]["drilledHoles"].push_back({{"x", 5}, {"y", 5}, {"dia", 1}});    // alone on the board
    const auto solids = read_solids(export_project(project));
    ASSERT_EQ(solids.size(), 2u);  // the board and the island
    const double d = 2 * ring * std::sin(M_PI / n);
    const double lens = 2 * r * r * std::acos(d / (2 * r)) - d / 2 * std::sqrt(4 * r * r - d * d);
    const double ring_area = n * M_PI * r * r - n * lens;
    EXPECT_NEAR(solids[0].volume + solids[1].volume, (1200 - ring_area - 2 * M_PI / 4) * 1.2, 1e-3);
    // The island reaches furthest where neighbouring holes meet, half a step off each axis.
    const double meet = ring * std::cos(M_PI / n) - std::sqrt(r * r - d * d / 4);
    const double reach = meet * std::cos(M_PI / n);
    expect_box(solids[1], {20 - reach, 15 - reach, 0, 20 + reach, 15 + reach, 1.2}, "island");
}

// Overlapping holes crossing the board's straight and rounded edges, the board cut apart, holes
// repeated, inside others and off the board, whether worked out in the plane or left to the
// kernel: the pieces read back hold the area counted column by column, and are as many as a fine
// raster of the board finds.
TEST_F(StepExportTest, OverlappingHolesAcrossTheEdgeLeaveTheCountedAreaAndPieces) {
    Json project = sample_project();
    project["instances"] = Json::object();
    // The sample board: 40 × 30, its top right corner rounded about (35, 25) with radius 5.
    const testing::BoardSpans spans = [](double x) {
        const double top = x < 35 ? 30 : 25 + std::sqrt(std::max(0.0, 25 - (x - 35) * (x - 35)));
        return std::vector<std::pair<double, double>>{{0, top}};
    };
    std::vector<testing::Disc> discs;
    for (int k = 0; k <= 39; ++k) discs.push_back({10, -1 + k * 0.8, 0.5});  // a row across the board
    // A blob of twenty holes over the rounded corner and the top edge, each holding (36, 28).
    uint64_t seed = 7;
    auto next = [&seed] {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(seed >> 11) / static_cast<double>(1ULL << 53);
    };
    for (int k = 0; k < 20; ++k) discs.push_back({36 + (next() - 0.5) * 0.9, 28 + (next() - 0.5) * 0.9, 1.5 + next()});
    // Across the bottom edge in a chain, one inside another, one off the board.
    for (int k = 0; k < 12; ++k) discs.push_back({20 + k * 1.1, 0.3 * (k % 3), 0.8});
    discs.push_back({25, 15, 2});
    discs.push_back({25.5, 15, 1});
    discs.push_back({60, 15, 3});
    // Holes whose crossings lie too close to tell (one through the board's corner): the kernel cuts them.
    const std::vector<testing::Disc> at_corner = {{1, 1, std::sqrt(2.0)}, {2, 0, 1}, {1, 2, 1}};
    std::vector<step::RegionLoop> outline;
    const std::vector<std::vector<GeoPoint>> sample_outline = {
        {step::loop_point(0, 0), step::loop_point(40, 0), step::loop_point(40, 25), step::loop_point(35, 30, 90), step::loop_point(0, 30)}};
    // Held: a loop over the dereferenced temporary would read it after it is gone.
    const auto planned = step::plan_outline_loops(sample_outline, 0);
    for (const auto& loop : *planned) outline.push_back(step::region_loop(loop.plan));
    EXPECT_FALSE(step::board_region(outline, {{1, 1, std::sqrt(2.0)}, {2, 0, 1}, {1, 2, 1}}));
    for (const auto& [name, holes] : {std::pair{"in the plane", discs}, std::pair{"by the kernel", at_corner}}) {
        project["board"]["drilledHoles"] = Json::array();
        for (const auto& [x, y, r] : holes) project["board"]["drilledHoles"].push_back({{"x", x}, {"y", y}, {"dia", 2 * r}});
        project["board"]["drilledHoles"].push_back(project["board"]["drilledHoles"].back());  // drilled twice
        const auto solids = read_solids(export_project(project));
        const size_t pieces = testing::pieces_outside_discs({0, 0, 40, 30}, 0.02, spans, holes);
        ASSERT_EQ(solids.size(), pieces) << name;
        double volume = 0;
        for (const auto& solid : solids) volume += solid.volume;
        EXPECT_NEAR(volume, testing::area_outside_discs(0, 40, spans, holes) * 1.2, 1e-4) << name;
        for (size_t i = 1; i < solids.size(); ++i) EXPECT_GE(solids[i - 1].volume, solids[i].volume) << name << ": the largest first";
    }
    EXPECT_EQ(testing::pieces_outside_discs({0, 0, 40, 30}, 0.02, spans, discs), 2u);  // the row cuts the board in two
}

TEST_F(StepExportTest, HolesThatCutTheBoardApartKeepEveryPiece) {
    Json project = sample_project();
    project["instances"] = Json::parse(R"({"R1": {"partId": "RES", "x": 30, "y": 10, "rotation": 0, "side": "TOP"}})");
    project["board"]["outlineLoops"] = Json::parse(R"([[{"x":0,"y":0,"id":0},{"x":40,"y":0,"id":0},{"x":40,"y":10,"id":0},{"x":0,"y":10,"id":0}]])");
    // A row of overlapping 1 mm holes across the board at x = 10, past both edges.
    project["board"]["drilledHoles"] = Json::array();
    for (int k = 0; k <= 14; ++k) project["board"]["drilledHoles"].push_back({{"x", 10}, {"y", -1 + k * 0.8}, {"dia", 1}});
    const std::string path = export_project(project);
    const auto solids = read_solids(path);
    ASSERT_EQ(solids.size(), 3u);  // both pieces of the board, larger first, then R1
    // Each piece ends between x = 9.5 and 9.7, where the holes' scallops reach.
    EXPECT_NEAR(solids[0].volume, 29.6 * 10 * 1.2, 0.1 * 10 * 1.2);
    EXPECT_NEAR(solids[1].volume, 9.6 * 10 * 1.2, 0.1 * 10 * 1.2);
    EXPECT_NEAR(solids[2].volume, 4 * 2 * 1, 1e-6);
    const std::string text = text_of(path);
    // Both pieces carry the board's name and colour.
    auto count = [&](const std::string& needle) {
        size_t n = 0;
        for (size_t pos = text.find(needle); pos != std::string::npos; pos = text.find(needle, pos + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("MANIFOLD_SOLID_BREP('demo_PCB'"), 2u);
    const size_t green = text.rfind('#', text.find("PRESENTATION_STYLE_ASSIGNMENT", text.find("PCB_GREEN")));
    const std::string green_id = text.substr(green, text.find(' ', green) - green);
    EXPECT_EQ(count("STYLED_ITEM('', (" + green_id + ")"), 2u);
}

// An export asked to stop ends with the cancel's text wherever it is, and leaves no file, no
// temporary file and an existing file as it was.
TEST_F(StepExportTest, ACancelledExportWritesNothing) {
    Json project = sample_project();
    for (int i = 0; i < 40; ++i) project["instances"]["R" + std::to_string(100 + i)] = {{"partId", "RES"}, {"x", 5 + i % 8 * 4}, {"y", 5}, {"rotation", 0}, {"side", "TOP"}};
    auto payload = deserialize_project_payload(project);
    ASSERT_TRUE(payload);
    std::filesystem::create_directories(at("out"));
    const std::string path = at("out/board.step");
    // Polled before the board, before each of the 43 components, before each solid is written
    // and once before the file: asked at each of those points in turn.
    for (int stop_at : {1, 2, 20, 44, 45, 60, 90}) {
        int polls = 0;
        auto status = export_step_solid(*payload, path, [&] { return ++polls >= stop_at; });
        ASSERT_FALSE(status) << stop_at;
        EXPECT_EQ(status.error().message, "STEP export cancelled") << stop_at;
        EXPECT_TRUE(std::filesystem::is_empty(at("out"))) << stop_at << ": no file and no temporary file";
    }
    // Never asked: the same export writes its file; asked later, it leaves that file as it was.
    int polls = 0;
    ASSERT_TRUE(export_step_solid(*payload, path, [&] { return ++polls > 1000; }));
    const std::string written = text_of(path);
    auto again = export_step_solid(*payload, path, [] { return true; });
    EXPECT_FALSE(again);
    EXPECT_EQ(text_of(path), written);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(at("out")), {}), 1);
}

// Through the commands: the cancel names the export by the id the page gave it, may come before
// the export has started (it answers ahead of it), and stops no other export.
TEST_F(StepExportTest, TheCancelCommandStopsTheExportItNames) {
    testing::ScriptedPlatform platform;
    DbState db{"/nonexistent/tobrisk.db"};
    CommandContext ctx{db, platform};
    auto call = [&](const char* name, Json args) { return *dispatch_command({name, std::move(args)}, ctx); };
    EXPECT_TRUE(answers_ahead("cancel_step_export"));
    EXPECT_FALSE(answers_ahead("export_step_solid_from_project"));
    EXPECT_TRUE(call("cancel_step_export", {{"exportId", "page-1"}}).ok);
    const CommandReply stopped = call("export_step_solid_from_project", {{"project", sample_project()}, {"outputPath", at("a.step")}, {"exportId", "page-1"}});
    EXPECT_FALSE(stopped.ok);
    EXPECT_EQ(stopped.value, "STEP export cancelled");
    EXPECT_FALSE(std::filesystem::exists(at("a.step")));
    for (const Json& id : {Json("page-2"), Json(nullptr)}) {
        Json args = {{"project", sample_project()}, {"outputPath", at("b.step")}};
        args["exportId"] = id;
        EXPECT_TRUE(call("export_step_solid_from_project", args).ok) << id.dump();
    }
    EXPECT_TRUE(call("export_step_solid_from_project", {{"project", sample_project()}, {"outputPath", at("c.step")}}).ok);
    EXPECT_FALSE(call("cancel_step_export", Json::object()).ok);  // which export is not said
}

}  // namespace
}  // namespace tobrisk
