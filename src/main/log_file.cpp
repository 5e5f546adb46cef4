/*
 * Formats a message as a log line and appends it with plain POSIX calls. append_log_line opens and
 * closes the file on each call, so no descriptor is kept between calls, and the first step that
 * fails ends it with an error.
 */
#include "main/log_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "common/file_ops.h"
#include "common/os_error.h"

namespace tobrisk {

std::string format_log_line(int64_t unix_ms, std::string_view level, std::string_view message) {
    std::string line;
    // 32 covers the 7 fixed characters and the at most 20 of a 64-bit number.
    line.reserve(32 + level.size() + message.size());
    line += '[';
    line += std::to_string(unix_ms);
    line += "] [";
    line += level;
    line += "] ";
    line += message;
    line += '\n';
    return line;
}

Status append_log_line(const std::string& folder, int64_t unix_ms, std::string_view level,
                       std::string_view message) {
    const std::string path = folder + "/" + kLogFileName;
    if (Status made = create_folders(folder); !made) return made;
    // The folder has been created by now, but the log file is not yet opened.
    if (unix_ms < 0) return make_error("second time provided was later than self");

    const std::string line = format_log_line(unix_ms, level, message);
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return make_error(os_error_text(errno));
    const char* p = line.data();
    size_t left = line.size();
    // write may take only part of the line, so the loop goes on from the first byte not yet
    // written.
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Saved first, because close may change errno.
            const int err = errno;
            ::close(fd);
            return make_error(os_error_text(err));
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (::close(fd) != 0) return make_error(os_error_text(errno));
    return ok_status();
}

}  // namespace tobrisk
