// Times the two library operations that carry whole boards and whole workbooks: the batch
// look-up of 10,000 part numbers in a library of 50,000 parts, and an import of 10,000 rows.
// Prints figures; never fails on a slow machine.
//
//   library_bench [folder]   (a temporary folder when none is given)
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/platform.h"
#include "db/db.h"
#include "db/library_store.h"
#include "main/command_table.h"

namespace {

using namespace tobrisk;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::vector<PartRecordInput> make_rows(int count, int offset) {
    std::vector<PartRecordInput> rows;
    rows.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const int n = offset + i;
        rows.push_back({.part_number = "PN-" + std::to_string(n), .vendor_code = "V" + std::to_string(n % 97),
                        .description = "Bench part " + std::to_string(n), .power = 0.01 * (n % 500),
                        .rjb = 12.5, .rjc = 4.0, .tj_limit = 125.0, .tc_limit = 105.0, .package_type = "QFN",
                        .footprint = "QFN-32", .height = 0.9, .material_name = "Silicon"});
    }
    return rows;
}

struct NoDialogs : Platform {
    std::optional<std::string> pick_file(const FileDialogRequest&) override { return std::nullopt; }
    Status launch_uri(const std::string&) override { return ok_status(); }
};

// The whole command path: argument reading, the store operation and the JSON reply.
double time_command(DbState& state, const std::string& name, Json args, bool& ok) {
    NoDialogs platform;
    CommandContext ctx{state, platform};
    auto start = Clock::now();
    auto reply = dispatch_command(CommandCall{name, std::move(args)}, ctx);
    const double ms = ms_since(start);
    ok = reply && reply->ok;
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path folder = argc > 1 ? std::filesystem::path(argv[1])
                                            : std::filesystem::temp_directory_path() / "tobrisk-library-bench";
    std::filesystem::remove_all(folder);
    DbState state((folder / "tobrisk.db").string());
    if (auto s = ensure_open(state); !s) {
        std::fprintf(stderr, "open failed: %s\n", s.error().message.c_str());
        return 1;
    }
    sqlite3* db = state.connection.get();

    auto start = Clock::now();
    auto imported = import_part_rows(db, make_rows(10'000, 0));
    const double import_ms = ms_since(start);
    if (!imported) {
        std::fprintf(stderr, "import failed: %s\n", imported.error().message.c_str());
        return 1;
    }
    std::printf("import of 10,000 rows into an empty library: %.1f ms (aim < 2000 ms)\n", import_ms);

    start = Clock::now();
    auto updated = import_part_rows(db, make_rows(10'000, 0));
    std::printf("import of 10,000 rows that all exist (updates): %.1f ms\n", ms_since(start));

    if (!import_part_rows(db, make_rows(40'000, 10'000))) return 1;
    std::vector<std::string> numbers;
    for (int i = 0; i < 10'000; ++i) numbers.push_back("PN-" + std::to_string((i * 7919) % 60'000));
    double best = 1e9;
    size_t found = 0;
    for (int round = 0; round < 5; ++round) {
        start = Clock::now();
        auto parts = get_parts_by_numbers(db, numbers);
        best = std::min(best, ms_since(start));
        found = parts ? parts->size() : 0;
    }
    std::printf("batch look-up of 10,000 numbers in 50,000 parts: best of 5 %.1f ms, %zu found (aim < 100 ms)\n",
                best, found);
    (void)updated;

    Json rows = Json::array();
    for (int i = 0; i < 10'000; ++i) {
        rows.push_back({{"partNumber", "CMD-" + std::to_string(i)}, {"vendorCode", "V"}, {"power", 0.5},
                        {"rjb", 10.0}, {"height", 1.2}, {"materialName", "Silicon"}});
    }
    bool ok = false;
    double import_cmd = time_command(state, "db_import_rows", Json{{"rows", rows}}, ok);
    std::printf("db_import_rows command with 10,000 rows (60,000 parts after): %.1f ms%s\n", import_cmd,
                ok ? "" : " FAILED");
    best = 1e9;
    for (int round = 0; round < 5; ++round) {
        best = std::min(best, time_command(state, "db_batch_get_parts", Json{{"partNumbers", numbers}}, ok));
    }
    std::printf("db_batch_get_parts command, 10,000 numbers: best of 5 %.1f ms%s\n", best, ok ? "" : " FAILED");
    state.connection.reset();
    std::filesystem::remove_all(folder);
    return 0;
}
