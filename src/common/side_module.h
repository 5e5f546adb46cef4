// Parts of the program that pull in large libraries (the STEP kernel, libcurl and TLS) are
// modules beside the executable, opened when first used.
#pragma once

#include <string>

#include "common/result.h"

namespace tobrisk {

/// The running program's folder, or empty when it cannot be known.
std::string program_folder();

/// Opens `module_name` from the running program's folder (once; it stays loaded for the rest of
/// the run) and returns the address of `symbol`. The error reads "<what> could not be loaded: ...".
Result<void*> side_module_symbol(const char* module_name, const char* symbol, const std::string& what);

}  // namespace tobrisk
