// Times the two library operations that carry whole boards and whole workbooks: the batch
// look-up of 10,000 part numbers in a library of 50,000 parts, and an import of 10,000 rows.
// Prints one "sample <name> <ms> ms" record per run (scripts/bench.d/library.sh turns them into
// figure lines); never fails on a slow machine.
//
//   library_bench [folder]   (a temporary folder when none is given)
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/command_table.h"
#include "common/platform.h"
#include "db/db.h"
#include "db/library_store.h"

namespace {

using namespace tobrisk;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 5;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void sample(const char* name, double ms) {
    std::printf("sample %s %.3f ms\n", name, ms);
    std::fflush(stdout);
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
    // Only the library's commands are timed, so only its family is installed.
    set_command_table(db_command_rows());
    std::filesystem::path folder = argc > 1 ? std::filesystem::path(argv[1])
                                            : std::filesystem::temp_directory_path() / "tobrisk-library-bench";
    auto open_fresh = [&folder](DbState& state) -> sqlite3* {
        state.connection.reset();
        std::filesystem::remove_all(folder);
        if (auto s = ensure_open(state); !s) {
            std::fprintf(stderr, "open failed: %s\n", s.error().message.c_str());
            return nullptr;
        }
        return state.connection.get();
    };
    DbState state((folder / "tobrisk.db").string());

    // Each round starts from an empty library: an import of 10,000 new rows, then the same rows
    // again (all updates).
    for (int round = 0; round < kRuns; ++round) {
        sqlite3* db = open_fresh(state);
        if (!db) return 1;
        auto start = Clock::now();
        if (auto r = import_part_rows(db, make_rows(10'000, 0)); !r) {
            std::fprintf(stderr, "import failed: %s\n", r.error().message.c_str());
            return 1;
        }
        sample("library-import-10k-new", ms_since(start));
        start = Clock::now();
        if (!import_part_rows(db, make_rows(10'000, 0))) return 1;
        sample("library-import-10k-updates", ms_since(start));
    }

    sqlite3* db = state.connection.get();
    if (!import_part_rows(db, make_rows(40'000, 10'000))) return 1;
    std::vector<std::string> numbers;
    for (int i = 0; i < 10'000; ++i) numbers.push_back("PN-" + std::to_string((i * 7919) % 60'000));
    for (int round = 0; round < kRuns; ++round) {
        auto start = Clock::now();
        auto parts = get_parts_by_numbers(db, numbers);
        const double ms = ms_since(start);
        if (!parts) return 1;
        sample("library-batch-lookup-10k-of-50k", ms);
    }

    bool ok = false;
    for (int round = 0; round < kRuns; ++round) {
        // New part numbers every round, so each run inserts 10,000 rows.
        Json rows = Json::array();
        for (int i = 0; i < 10'000; ++i) {
            rows.push_back({{"partNumber", "CMD-" + std::to_string(round) + "-" + std::to_string(i)}, {"vendorCode", "V"},
                            {"power", 0.5}, {"rjb", 10.0}, {"height", 1.2}, {"materialName", "Silicon"}});
        }
        const double ms = time_command(state, "db_import_rows", Json{{"rows", std::move(rows)}}, ok);
        if (!ok) return 1;
        sample("library-import-rows-command-10k", ms);
    }
    for (int round = 0; round < kRuns; ++round) {
        const double ms = time_command(state, "db_batch_get_parts", Json{{"partNumbers", numbers}}, ok);
        if (!ok) return 1;
        sample("library-batch-get-parts-command-10k", ms);
    }
    state.connection.reset();
    std::filesystem::remove_all(folder);
    return 0;
}
