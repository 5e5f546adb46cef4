#include <mutex>
#include <optional>
#include <string>

#include "common/command_table.h"
#include "step_export/step_module.h"

namespace tobrisk {
namespace {

// The export the page asked to stop, by the id the page gave it. The cancel answers on the main
// loop while the export runs on the worker, which reads this between its parts.
std::mutex g_cancel_lock;
std::string g_cancelled_export;

bool export_cancelled(const std::string& export_id) {
    std::lock_guard lock(g_cancel_lock);
    return g_cancelled_export == export_id;
}

}  // namespace

std::vector<CommandRow> export_command_rows() {
    return {
        {"cancel_step_export",
         [](const CommandArgs& a, CommandContext&) {
             const std::string export_id = a.text("exportId");
             // An id that names no export (an empty one, or one that has ended) stops nothing.
             std::lock_guard lock(g_cancel_lock);
             g_cancelled_export = export_id;
             return CommandReply::success(nullptr);
         },
         /*on_worker=*/false, /*answers_ahead=*/true},
        {"export_step_solid_from_project",
         [](const CommandArgs& a, CommandContext&) {
             // The project may be any JSON value; the body reads it and names what is wrong.
             const Json& project = a.any("project");
             const std::string output_path = a.text("outputPath");
             // Without an id the page cannot ask this export to stop.
             const std::optional<std::string> export_id = a.text_or_null("exportId");
             StepExportCancelled cancelled;
             if (export_id && !export_id->empty()) cancelled = [id = *export_id] { return export_cancelled(id); };
             // The kernel is loaded on the first export, not at every start.
             const Result<StepExportEntry> export_solid = step_export_entry();
             if (!export_solid) return reply_from(Status(export_solid.error()));
             return reply_from((*export_solid)(project, output_path, cancelled), step_export_reply);
         },
         /*on_worker=*/true},
    };
}

}  // namespace tobrisk
