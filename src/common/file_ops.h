// Small POSIX file helpers shared by the file commands, the log and the STEP export.
#pragma once

#include <string>
#include <string_view>

#include "common/result.h"

namespace tobrisk {

/// The path without its last component ("a/b/" gives "a"; "x" and "/" give nothing).
std::string parent_folder(std::string_view path);

/// Creates `folder` and every missing folder above it; an existing folder is no error.
/// Fails with the operating system's error text.
Status create_folders(const std::string& folder);

/// Creates the parent folder of `path` when it has one (the step before every write).
Status create_parent_folder(const std::string& path);

/// A path with an embedded NUL byte would name a different, shorter path in every system call.
bool has_nul(std::string_view path);

/// True when the system reports metadata for `path`, links followed.
bool path_exists(const std::string& path);

}  // namespace tobrisk
