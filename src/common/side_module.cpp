/*
 * Opens shared libraries that lie beside the executable and looks up a symbol in them.
 * side_module_symbol builds a full path from program_folder, so the loader does not search its
 * library path for the module itself.
 */
#include "common/side_module.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace tobrisk {

std::string program_folder() {
    std::error_code failed;
    // On Linux this link names the running executable, whatever the current folder or argv[0] is.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failed);
    return failed ? std::string() : program.parent_path().string();
}

Result<void*> side_module_symbol(const char* module_name, const char* symbol, const std::string& what) {
    const std::string folder = program_folder();
    if (folder.empty()) return make_error(what + " could not be loaded: the program's folder is unknown");
    const std::string path = folder + "/" + module_name;
    // Never closed: the STEP kernel does not support being unloaded, nor libcurl's TLS state.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    // RTLD_NOW resolves all functions during the open, so a missing dependency is reported here
    // and not at a later call.
    if (!module) return make_error(what + " could not be loaded: " + dlerror());
    void* address = dlsym(module, symbol);
    if (!address) return make_error(what + " could not be loaded: " + dlerror());
    return address;
}

}  // namespace tobrisk
