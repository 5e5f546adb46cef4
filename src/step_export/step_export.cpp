#include "step_export/step_export.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include <Standard_Failure.hxx>

#include "common/atomic_file.h"
#include "common/file_ops.h"
#include "common/os_error.h"
#include "step_export/kernel_shapes.h"
#include "step_export/solid_model.h"
#include "step_export/solid_serializer.h"
#include "step_export/step_text.h"

namespace tobrisk {

namespace {

Result<StepText> build_text(const ProjectPayload& payload, std::chrono::system_clock::time_point now, const StepExportCancelled& cancelled) {
    auto model = step::build_step_solids(payload, cancelled);
    if (!model) return model.error();

    step::SolidSerializer serializer;
    std::string body;
    std::vector<uint64_t> items;
    items.reserve(model->solids.size());
    uint64_t next_id = step::kFirstSolidEntityId;
    for (auto& solid : model->solids) {
        if (cancelled && cancelled()) return make_error(kStepExportCancelledText);
        auto item = serializer.append(solid, body, next_id);
        if (!item) return item.error();
        items.push_back(*item);
        solid.Nullify();  // its entities are text now
    }

    std::string text = step::step_text_head(step::format_step_timestamp(now), items);
    text.reserve(text.size() + body.size() + 64);
    text += body;
    std::string().swap(body);
    text += step::step_text_tail();
    text = step::apply_step_names(std::move(text), model->names);
    return StepText{step::apply_step_styles(std::move(text), model->board_pieces), {model->boxed_components, std::move(model->boxed_names)}};
}

}  // namespace

Result<StepText> build_step_text(const ProjectPayload& payload, std::chrono::system_clock::time_point now,
                                 const StepExportCancelled& cancelled) {
    // Each step answers the kernel's refusals it can name or work around; this is the net for
    // the rest, so that no input ends the program.
    try {
        return build_text(payload, now, cancelled);
    } catch (const Standard_Failure& f) {
        return make_error("Failed to build the STEP model: " + step::kernel_failure_text(f));
    }
}

Result<StepExportSummary> export_step_solid(const ProjectPayload& payload, const std::string& output_path,
                                            const StepExportCancelled& cancelled) {
    // Refused before the model is built or any folder made: a NUL would write a shorter name
    // than the one asked for, and a trailing "/" names a folder, not a file.
    if (has_nul(output_path)) return make_error("Failed to write STEP file: " + os_error_text(EINVAL));
    if (output_path.ends_with('/')) return make_error("Failed to write STEP file: " + os_error_text(EISDIR));
    auto text = build_step_text(payload, std::chrono::system_clock::now(), cancelled);
    if (!text) return text.error();
    // The last moment to stop: from here on the file is written whole.
    if (cancelled && cancelled()) return make_error(kStepExportCancelledText);

    const std::filesystem::path parent = std::filesystem::path(output_path).parent_path();
    if (!parent.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(parent, ec);
        if (ec) return make_error("Failed to create output directory: " + os_error_text(ec));
    }
    // The rename would replace a read-only file; refuse it as a plain write would.
    if (::access(output_path.c_str(), F_OK) == 0 && ::access(output_path.c_str(), W_OK) != 0) {
        return make_error("Failed to write STEP file: " + os_error_text(errno));
    }
    auto written = write_file_atomic(output_path, text->text);
    if (!written) return make_error("Failed to write STEP file: " + written.error().message);
    return text->summary;
}

Result<StepExportSummary> export_step_solid_from_project(const nlohmann::json& project, const std::string& output_path,
                                                         const StepExportCancelled& cancelled) {
    auto payload = deserialize_project_payload(project);
    if (!payload) return make_error("Invalid project payload: " + payload.error().message);
    return export_step_solid(*payload, output_path, cancelled);
}

}  // namespace tobrisk
