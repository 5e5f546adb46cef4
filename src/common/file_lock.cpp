#include "common/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "common/os_error.h"

namespace tobrisk {

FileLock::FileLock(FileLock&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

// Closing the last descriptor of the open file description drops the lock.
FileLock::~FileLock() {
    if (m_fd >= 0) ::close(m_fd);
}

std::string lock_file_path(const std::string& path) { return path + ".lock"; }

Result<FileLock> lock_for_update(const std::string& path) {
    const std::string lock_path = lock_file_path(path);
    int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return make_error(os_error_text(errno));
    // The lock file is never removed: a holder waiting on an unlinked file would lock nothing.
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        const int err = errno;
        ::close(fd);
        return make_error(os_error_text(err));
    }
    return FileLock(fd);
}

}  // namespace tobrisk
