// The operating system's error text in the form every file command answers.
#pragma once

#include <string>
#include <system_error>

namespace tobrisk {

/// strerror text followed by " (os error N)", e.g. "No such file or directory (os error 2)".
std::string os_error_text(int code);
inline std::string os_error_text(const std::error_code& ec) { return os_error_text(ec.value()); }

}  // namespace tobrisk
