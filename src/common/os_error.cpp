/*
 * Formats an errno value as its strerror text followed by the number.
 */
#include "common/os_error.h"

#include <cstring>

namespace tobrisk {

std::string os_error_text(int code) {
    return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")";
}

}  // namespace tobrisk
