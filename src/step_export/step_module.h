// The STEP export lives in a module of its own (libtobrisk-step.so, beside the program), so the
// solid-modelling kernel it links is loaded when the export first runs rather than at every
// start. The program reaches it through this one entry.
#pragma once

#include "common/result.h"
#include "step_export/step_export.h"

namespace tobrisk {

/// The module's file name; it is looked for in the folder of the running program.
inline constexpr const char* kStepModuleName = "libtobrisk-step.so";

/// The module's entry: export_step_solid_from_project itself (every argument passed).
using StepExportEntry = decltype(&export_step_solid_from_project);

/// The entry, the module being loaded on the first call; or why it could not be loaded.
Result<StepExportEntry> step_export_entry();

}  // namespace tobrisk

// The one symbol the module exports.
extern "C" tobrisk::StepExportEntry tobrisk_step_export_entry();
