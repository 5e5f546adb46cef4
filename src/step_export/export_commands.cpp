#include "common/command_table.h"
#include "step_export/step_module.h"

namespace tobrisk {

std::vector<CommandRow> export_command_rows() {
    return {
        {"export_step_solid_from_project",
         [](const CommandArgs& a, CommandContext&) {
             // The project may be any JSON value; the body reads it and names what is wrong.
             const Json& project = a.any("project");
             const std::string output_path = a.text("outputPath");
             // The kernel is loaded on the first export, not at every start.
             const Result<StepExportEntry> export_solid = step_export_entry();
             if (!export_solid) return reply_from(Status(export_solid.error()));
             return reply_from((*export_solid)(project, output_path), step_export_reply);
         },
         /*on_worker=*/true},
    };
}

}  // namespace tobrisk
