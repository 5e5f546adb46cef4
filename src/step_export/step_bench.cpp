// Times one STEP export of a synthetic board and prints "<seconds> <peak resident KiB> <file
// bytes>". One export per run, so the peak is that export's own. A build target, never a test;
// scripts/bench.d/step.sh runs it.
//
//   step_bench <components> [holes [hole diameter [cut-outs [outline points]]]] <output.step>
//       a lattice of components on a rectangular board, exported from the payload;
//   step_bench --board <kind> <count> <output.step>
//       one of the boards layout tools write that once took long, sent as the project's JSON
//       through the command's body (the payload read included):
//       slit-mouse-bites  an outline with a zero-width slit, <count> overlapping 0.5 mm holes
//                         across its bottom edge;
//       traced-circle     a round board traced as <count> points on its circle;
//       coincident-holes  <count> holes of 5 mm whose centres lie 0.1 µm apart.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "step_export/outline_loops.h"
#include "step_export/step_export.h"

namespace {

using Json = nlohmann::json;

using tobrisk::step::loop_point;

tobrisk::ProjectPayload synthetic_board(int components, int holes, double hole_dia, int cut_outs, int outline_points) {
    tobrisk::ProjectPayload payload;
    const int columns = 150;
    const int rows = std::max(16, (components + columns - 1) / columns);
    const double pitch = 6;
    const double width = columns * pitch + 10;
    const double height = rows * pitch + 10;
    std::vector<tobrisk::BoardOutlinePoint> outline;
    auto corner = [&outline](double x, double y) {
        tobrisk::BoardOutlinePoint p;
        p.x = x;
        p.y = y;
        outline.push_back(p);
    };
    corner(0, 0);
    corner(width, 0);
    // A finely drawn edge (a contour traced point by point): the top edge waves through the
    // points beyond the four corners, clear of the components below it.
    const int wave = std::max(0, outline_points - 4);
    corner(width, height);
    for (int k = 1; k <= wave; ++k) {
        const double t = static_cast<double>(k) / (wave + 1);
        corner(width * (1 - t), height + 2 + 2 * std::sin(t * 400));
    }
    corner(0, height);
    payload.board.outline_loops.push_back(outline);
    payload.board.thickness_mm = 1.6;
    // Slots of 1 × 0.5 mm in a lattice between the component columns, as milled cut-outs.
    const int cut_rows = (cut_outs + columns - 1) / columns;
    for (int i = 0; i < cut_outs; ++i) {
        const double x = 5 + (i % columns) * pitch;
        const double y = 3 + (i / columns) * (height - 6) / std::max(cut_rows, 1);
        std::vector<tobrisk::BoardOutlinePoint> slot;
        for (auto [dx, dy] : {std::pair{0.0, 0.0}, {1.0, 0.0}, {1.0, 0.5}, {0.0, 0.5}}) {
            tobrisk::BoardOutlinePoint p;
            p.x = x + dx;
            p.y = y + dy;
            p.id = i + 1;
            slot.push_back(p);
        }
        payload.board.outline_loops.push_back(slot);
    }
    // Holes scattered by a fixed pseudo-random sequence, so some overlap as real drill data can.
    uint64_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(seed >> 11) / static_cast<double>(1ULL << 53);
    };
    for (int i = 0; i < holes; ++i) payload.board.drilled_holes.push_back({1 + next() * (width - 2), 1 + next() * (height - 2), hole_dia});

    // Twenty parts: boxes, footprint outlines with an arc, and round cans.
    for (int k = 0; k < 20; ++k) {
        tobrisk::PartDefinition part;
        part.length_mm = 1 + k % 4;
        part.width_mm = 0.5 + k % 3;
        part.height_mm = 0.5 + k % 5;
        if (k % 3 == 1) part.geometry = {{loop_point(-1, -1), loop_point(1, -1), loop_point(2, 0, 90), loop_point(1, 1), loop_point(-1, 1)}};
        if (k % 3 == 2) part.geometry = {{loop_point(0, 0), loop_point(1.2, 0, 360)}};
        payload.parts.emplace("P" + std::to_string(k), part);
    }
    for (int i = 0; i < components; ++i) {
        tobrisk::ComponentInstance c;
        c.part_id = "P" + std::to_string(i % 20);
        c.x = 8 + (i % columns) * pitch;
        c.y = 8 + (i / columns) * pitch;
        c.rotation = (i * 37) % 360;
        c.side = i % 2 ? "BOTTOM" : "TOP";
        payload.instances.emplace("C" + std::to_string(i + 1), c);
    }
    tobrisk::ProjectMetadata meta;
    meta.source_file_name = "synthetic.emn";
    payload.metadata = meta;
    return payload;
}

Json outline_point(double x, double y) { return {{"x", x}, {"y", y}, {"id", 0}}; }

/// A few components of one part, so the board is not alone in the file.
void add_components(Json& project, double x0, double y0) {
    project["parts"]["R"] = {{"lengthMm", 2}, {"widthMm", 1}, {"heightMm", 0.6}};
    for (int i = 0; i < 20; ++i) {
        project["instances"]["R" + std::to_string(i + 1)] = {{"partId", "R"}, {"x", x0 + 4 * (i % 5)}, {"y", y0 + 4 * (i / 5)}, {"rotation", 0}, {"side", "TOP"}};
    }
}

std::optional<Json> named_board(const std::string& kind, int count) {
    Json project = {{"metadata", {{"sourceFileName", kind + ".emn"}}}, {"parts", Json::object()}, {"instances", Json::object()}};
    Json& board = project["board"];
    board["thicknessMm"] = 1.6;
    board["drilledHoles"] = Json::array();
    if (kind == "slit-mouse-bites") {
        // Mouse bites along a break-away edge: 0.5 mm holes 0.1 mm apart, each overlapping four
        // others, across the bottom edge; the outline runs down a slit from the top edge and back.
        const double width = count * 0.1 + 20, height = 40;
        board["outlineLoops"] = {{outline_point(0, 0), outline_point(width, 0), outline_point(width, height), outline_point(width / 2, height),
                                  outline_point(width / 2, height / 2), outline_point(width / 2, height), outline_point(0, height)}};
        for (int i = 0; i < count; ++i) board["drilledHoles"].push_back({{"x", 10 + i * 0.1}, {"y", 0.1}, {"dia", 0.5}});
        add_components(project, 5, 10);
    } else if (kind == "traced-circle") {
        Json loop = Json::array();
        for (int i = 0; i < count; ++i) {
            const double a = 2 * M_PI * i / count;
            loop.push_back(outline_point(50 + 50 * std::cos(a), 50 + 50 * std::sin(a)));
        }
        board["outlineLoops"] = {loop};
        add_components(project, 40, 40);
    } else if (kind == "coincident-holes") {
        board["outlineLoops"] = {{outline_point(0, 0), outline_point(100, 0), outline_point(100, 80), outline_point(0, 80)}};
        for (int i = 0; i < count; ++i) board["drilledHoles"].push_back({{"x", 50 + i * 1e-4}, {"y", 40}, {"dia", 5}});
        add_components(project, 10, 10);
    } else {
        return std::nullopt;
    }
    return project;
}

/// Runs one export and prints its seconds, the peak resident set (KiB) and the file's size.
template <class Export>
int timed_export(Export run, const std::string& output) {
    const auto start = std::chrono::steady_clock::now();
    auto status = run();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!status) {
        std::fprintf(stderr, "step_bench: %s\n", status.error().message.c_str());
        return 1;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%.6f %ld %ju\n", seconds, usage.ru_maxrss, static_cast<uintmax_t>(std::filesystem::file_size(output)));
    return 0;
}

int run_named_board(const std::string& kind, int count, const std::string& output) {
    const auto project = named_board(kind, count);
    if (!project) {
        std::fprintf(stderr, "step_bench: no board named %s\n", kind.c_str());
        return 2;
    }
    return timed_export([&] { return tobrisk::export_step_solid_from_project(*project, output); }, output);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "--board") return run_named_board(argv[2], std::atoi(argv[3]), argv[4]);
    if (argc < 3) {
        std::fprintf(stderr, "usage: step_bench <components> [holes [hole diameter [cut-outs [outline points]]]] <output.step>\n"
                             "       step_bench --board slit-mouse-bites|traced-circle|coincident-holes <count> <output.step>\n");
        return 2;
    }
    // The output path comes last, so a harness can append it to any argument list.
    const int components = std::atoi(argv[1]);
    const std::string output = argv[argc - 1];
    const int holes = argc > 3 ? std::atoi(argv[2]) : 500;
    const double hole_dia = argc > 4 ? std::atof(argv[3]) : 0.4;
    const int cut_outs = argc > 5 ? std::atoi(argv[4]) : 0;
    const int outline_points = argc > 6 ? std::atoi(argv[5]) : 4;
    const auto payload = synthetic_board(components, holes, hole_dia, cut_outs, outline_points);
    return timed_export([&] { return tobrisk::export_step_solid(payload, output); }, output);
}
