// The program's command table: every family's rows in one list. The families are declared beside
// the lookup (common/command_table.h), so that no subsystem reaches up into the program.
#include "common/command_table.h"

#include <algorithm>

namespace tobrisk {
namespace {

std::vector<CommandRow> build_table() {
    std::vector<CommandRow> rows;
    for (auto family : {db_command_rows, settings_command_rows, workspace_command_rows,
                        fs_command_rows, export_command_rows, update_command_rows}) {
        auto part = family();
        rows.insert(rows.end(), part.begin(), part.end());
    }
    std::sort(rows.begin(), rows.end(),
              [](const CommandRow& a, const CommandRow& b) { return a.name < b.name; });
    return rows;
}

}  // namespace

std::span<const CommandRow> command_table() {
    static const std::vector<CommandRow> table = build_table();
    return table;
}

}  // namespace tobrisk
