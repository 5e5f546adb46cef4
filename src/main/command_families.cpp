// The program's command table: every family's rows, each family declared by its own subsystem.
#include "main/command_families.h"

#include <mutex>

#include "common/command_table.h"
#include "db/db.h"
#include "main/fs_commands.h"
#include "settings/settings.h"
#include "step_export/step_export.h"
#include "update/update_check.h"
#include "workspace/registry.h"

namespace tobrisk {

std::vector<CommandRow> program_command_rows() {
    std::vector<CommandRow> rows;
    // Each entry is a function, called below to build its rows. A family missing from this list
    // has no commands in the program.
    for (auto family : {db_command_rows, settings_command_rows, workspace_command_rows,
                        fs_command_rows, export_command_rows, update_command_rows}) {
        auto part = family();
        rows.insert(rows.end(), part.begin(), part.end());
    }
    return rows;
}

void install_program_commands() {
    // Callers that arrive during the first call wait for it to finish, so none returns with the
    // table set but the registry not.
    static std::once_flag once;
    std::call_once(once, [] {
        set_command_table(program_command_rows());
        set_project_registry(&workspace_project_registry());
    });
}

}  // namespace tobrisk
