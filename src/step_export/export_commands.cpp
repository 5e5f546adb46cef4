#include "main/command_table.h"
#include "step_export/step_export.h"

namespace tobrisk {

std::vector<CommandRow> export_command_rows() {
    return {
        {"export_step_solid_from_project",
         [](const CommandArgs& a, CommandContext&) {
             // The project may be any JSON value; the body reads it and names what is wrong.
             const Json& project = a.any("project");
             return reply_from(export_step_solid_from_project(project, a.text("outputPath")));
         }},
    };
}

}  // namespace tobrisk
