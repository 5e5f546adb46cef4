// In the program: finds the STEP module beside the executable and loads it once.
#include "common/side_module.h"
#include "step_export/step_module.h"

namespace tobrisk {
namespace {

Result<StepExportEntry> load_step_module() {
    auto symbol = side_module_symbol(kStepModuleName, "tobrisk_step_export_entry", "the STEP export");
    if (!symbol) return symbol.error();
    return reinterpret_cast<StepExportEntry (*)()>(*symbol)();
}

}  // namespace

Result<StepExportEntry> step_export_entry() {
    static const Result<StepExportEntry> loaded = load_step_module();
    return loaded;
}

}  // namespace tobrisk
