// The STEP solid export: a project's board (with its holes) and every component it sends, as
// named and coloured solids in one ISO 10303-21 file.
#pragma once

#include <chrono>
#include <string>

#include "common/result.h"
#include "workspace/project_payload.h"

namespace tobrisk {

/// The whole STEP text of the project, stamped with `now`; or the first failure's text.
Result<std::string> build_step_text(const ProjectPayload& payload, std::chrono::system_clock::time_point now);

/// Builds the text and writes it to `output_path` (its folder created when missing) through a
/// temporary file renamed over the target, so a failure leaves an existing file as it was.
Status export_step_solid(const ProjectPayload& payload, const std::string& output_path);

/// The command body: reads `project` as a ProjectPayload and exports it.
Status export_step_solid_from_project(const nlohmann::json& project, const std::string& output_path);

}  // namespace tobrisk
