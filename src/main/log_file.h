// The work log "tobrisk.log" in the database folder: one line per page message, appended only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/result.h"

namespace tobrisk {

inline constexpr const char* kLogFileName = "tobrisk.log";

/// "[<unix ms>] [<level>] <message>" and a line feed; level and message are taken as they are.
std::string format_log_line(int64_t unix_ms, std::string_view level, std::string_view message);

/// Appends one line to `<folder>/tobrisk.log`, creating the folder and the file when missing.
/// A clock before 1970 writes nothing. Fails with the operating system's error text.
Status append_log_line(const std::string& folder, int64_t unix_ms, std::string_view level,
                       std::string_view message);

}  // namespace tobrisk
