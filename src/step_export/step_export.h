// The STEP solid export: a project's board (with its holes) and every component it sends, as
// named and coloured solids in one ISO 10303-21 file.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "common/command.h"
#include "common/result.h"
#include "step_export/project_payload.h"

namespace tobrisk {

// Every function here may be called from any thread, several at once: each call builds its model
// from its own payload and touches no window and no file but its output; the kernel's STEP
// settings are set once for the process and only read afterwards.

/// What an export did besides writing the file, for the page's notice and log.
struct StepExportSummary {
    /// Components with an outline that could not be modelled, written (wholly or in part) as a
    /// box on their footprint.
    size_t boxed_components = 0;
    /// Their reference designators, in export order.
    std::vector<std::string> boxed_names;
};

/// Whether the user has asked the running export to stop; polled between the board, each
/// component and each solid written, so an export stops within one part's work. Called on the
/// export's own thread. Empty: never.
using StepExportCancelled = std::function<bool()>;

/// The failure of an export that was asked to stop; it wrote nothing.
inline constexpr const char* kStepExportCancelledText = "STEP export cancelled";

/// The STEP text of the project, stamped with `now`, and the export's summary.
struct StepText {
    std::string text;
    StepExportSummary summary;
};

/// The whole STEP text of the project; or the first failure's text.
Result<StepText> build_step_text(const ProjectPayload& payload, std::chrono::system_clock::time_point now,
                                 const StepExportCancelled& cancelled = {});

/// Builds the text and writes it to `output_path` (its folder created when missing) through a
/// temporary file renamed over the target, so a failure leaves an existing file as it was. An
/// export asked to stop before its file is written fails with kStepExportCancelledText and
/// leaves nothing behind; once the writing has begun it ends whole.
Result<StepExportSummary> export_step_solid(const ProjectPayload& payload, const std::string& output_path,
                                            const StepExportCancelled& cancelled = {});

/// The summary as the command answers it: {"boxedParts": <count>}, with "boxedComponents": [<the
/// boxed components' reference designators>] when there are any. Inline: the program answers the
/// command, the module builds the summary.
inline nlohmann::json step_export_reply(const StepExportSummary& summary) {
    nlohmann::json reply = {{"boxedParts", summary.boxed_components}};
    if (!summary.boxed_names.empty()) reply["boxedComponents"] = summary.boxed_names;
    return reply;
}

/// The command body: reads `project` as a ProjectPayload and exports it.
Result<StepExportSummary> export_step_solid_from_project(const nlohmann::json& project, const std::string& output_path,
                                                         const StepExportCancelled& cancelled = {});

/// The export family's command rows: the export (through the module) and its cancel.
std::vector<CommandRow> export_command_rows();

}  // namespace tobrisk
