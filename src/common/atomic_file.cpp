#include "common/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <random>

#include "common/os_error.h"

namespace tobrisk {
namespace {

// FNV-1a: a fixed-length tag of the target's name, so its temporary files can be found again.
uint64_t name_tag(std::string_view name) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : name) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

std::string folder_of(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string name_of(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string temp_name_beside(const std::string& path) {
    // One generator per thread: the saves of a profile file may run on several threads.
    thread_local std::mt19937_64 rng{std::random_device{}()};
    char random[24];
    std::snprintf(random, sizeof random, "%016llx.tmp", static_cast<unsigned long long>(rng()));
    return atomic_temp_prefix(path) + random;
}

// Removes the temporary files of earlier writes of `path` whose writer is gone. A writer holds
// a lock on its temporary file until the rename, and the system drops the lock of a killed
// process, so a file that can be locked belongs to nobody.
void remove_stale_temp_files(const std::string& path) {
    const std::string prefix = name_of(atomic_temp_prefix(path));
    const std::string folder = folder_of(path);
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir)) {
        std::string_view name = entry->d_name;
        if (!name.starts_with(prefix) || !name.ends_with(".tmp")) continue;
        const std::string stale = folder + std::string(name);
        int fd = ::open(stale.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat st{};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            ::unlink(stale.c_str());
        }
        ::close(fd);
    }
    ::closedir(dir);
}

// Creates and locks a new temporary file beside `path`; retries when a clean-up of another
// process removed the name between the creation and the lock.
int open_locked_temp(const std::string& path, std::string& tmp) {
    for (;;) {
        tmp = temp_name_beside(path);
        int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return -1;
        }
        struct stat st{};
        if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0) return fd;
        ::close(fd);
    }
}

}  // namespace

std::string atomic_temp_prefix(const std::string& path) {
    char tag[32];
    std::snprintf(tag, sizeof tag, ".tbk-%016llx-", static_cast<unsigned long long>(name_tag(name_of(path))));
    return folder_of(path) + tag;
}

Status write_file_atomic(const std::string& path, std::string_view bytes) {
    remove_stale_temp_files(path);
    std::string tmp;
    int fd = open_locked_temp(path, tmp);
    if (fd < 0) return make_error(os_error_text(errno));
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            ::unlink(tmp.c_str());
            return make_error(os_error_text(err));
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) {
        int err = errno;
        ::close(fd);
        ::unlink(tmp.c_str());
        return make_error(os_error_text(err));
    }
    // Keep the mode of an existing target so a rewrite does not change who may read it.
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0) ::fchmod(fd, st.st_mode & 07777);
    // The lock is held until the rename: once it is dropped, another writer's clean-up takes the
    // file for a killed save's and removes it.
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        ::close(fd);
        return make_error(os_error_text(err));
    }
    ::close(fd);  // the bytes are on disk already (fsync)
    return ok_status();
}

namespace {

// Reads straight into the result, sized from the file first: every byte is written once, into
// memory touched once (for a large file, fresh pages cost more than the copy). A file that
// grows or shrinks while it is read is read as far as it goes.
// Only regular files are read: a path from a shared project file may name a FIFO, which waits
// for a writer for ever (the open too, hence O_NONBLOCK until the kind is known), or a device
// such as /dev/zero, which never ends.
template <class Container>
Result<Container> read_whole(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return make_error(os_error_text(errno));
    struct stat st{};
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        return make_error(os_error_text(err));
    }
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        return make_error(os_error_text(EISDIR));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return make_error(kNotARegularFileText);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    Container out;
    if (st.st_size > 0) out.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    char spill[65536];
    for (;;) {
        const bool room = got < out.size();
        ssize_t n = room ? ::read(fd, reinterpret_cast<char*>(out.data()) + got, out.size() - got)
                         : ::read(fd, spill, sizeof spill);
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            return make_error(os_error_text(err));
        }
        if (n == 0) break;
        if (!room) out.insert(out.end(), spill, spill + n);
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    out.resize(got);
    return out;
}

}  // namespace

Result<std::string> read_whole_file(const std::string& path) { return read_whole<std::string>(path); }

Result<std::vector<uint8_t>> read_whole_file_bytes(const std::string& path) {
    return read_whole<std::vector<uint8_t>>(path);
}

Status move_aside_as_bad(const std::string& path, int64_t now_ms) {
    const std::string stem = path + ".bad-" + std::to_string(now_ms);
    std::string aside = stem;
    struct stat st{};
    // Never over an older kept file of the same millisecond (a link counts as taken).
    for (int n = 1; ::lstat(aside.c_str(), &st) == 0; ++n) aside = stem + "-" + std::to_string(n);
    if (::rename(path.c_str(), aside.c_str()) != 0) return make_error(os_error_text(errno));
    return ok_status();
}

int64_t unix_millis_now() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace tobrisk
