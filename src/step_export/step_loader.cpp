// In the program: finds the STEP module beside the executable and loads it once.
#include <dlfcn.h>

#include <filesystem>
#include <system_error>

#include "step_export/step_module.h"

namespace tobrisk {
namespace {

Result<StepExportEntry> load_step_module() {
    std::error_code failed;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failed);
    if (failed) return make_error("the STEP export could not be loaded: the program's folder is unknown");
    const std::string path = (program.parent_path() / kStepModuleName).string();
    // Kept for the rest of the run: the kernel does not support being unloaded.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) return make_error(std::string("the STEP export could not be loaded: ") + dlerror());
    auto* entry = reinterpret_cast<StepExportEntry (*)()>(dlsym(module, "tobrisk_step_export_entry"));
    if (!entry) return make_error(std::string("the STEP export could not be loaded: ") + dlerror());
    return entry();
}

}  // namespace

Result<StepExportEntry> step_export_entry() {
    static const Result<StepExportEntry> loaded = load_step_module();
    return loaded;
}

}  // namespace tobrisk
