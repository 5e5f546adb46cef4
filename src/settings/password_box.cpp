#include "settings/password_box.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "common/atomic_file.h"
#include "common/file_lock.h"
#include "common/os_error.h"
#include "common/platform.h"

namespace tobrisk {
namespace {

constexpr std::string_view kMarker = "secretbox:v1:";
constexpr const char* kKeyFileName = "proxy-password.key";

bool sodium_ready() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

std::string key_file_path(const Platform& platform) {
    return web_view_data_dir(platform) + "/" + kKeyFileName;
}

Result<std::vector<unsigned char>> read_key(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return make_error(os_error_text(errno));
    struct stat st{};
    if (::fstat(fd, &st) == 0 && st.st_size != static_cast<off_t>(crypto_secretbox_KEYBYTES)) {
        ::close(fd);
        return make_error(os_error_text(EINVAL));
    }
    std::vector<unsigned char> key(crypto_secretbox_KEYBYTES);
    ssize_t n = ::read(fd, key.data(), key.size());
    int err = errno;
    ::close(fd);
    if (n < 0) return make_error(os_error_text(err));
    if (static_cast<size_t>(n) != key.size()) return make_error(os_error_text(EINVAL));
    return key;
}

// A regular file of the wrong length can never open or seal anything.
bool is_damaged_key_file(const std::string& path) {
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           st.st_size != static_cast<off_t>(crypto_secretbox_KEYBYTES);
}

// Moves a damaged key file aside ("proxy-password.key.bad-<unix ms>"), so a new key can be
// made and the old bytes stay for whoever wants to look at them.
Status move_damaged_key_aside(const Platform& platform, const std::string& path) {
    return move_aside_as_bad(path, platform.now_ms());
}

// Makes the key once; a key that already exists is kept, so earlier texts stay readable.
Result<std::vector<unsigned char>> load_or_create_key(const Platform& platform) {
    const std::string path = key_file_path(platform);
    if (auto existing = read_key(path)) return existing;
    std::error_code ec;
    std::filesystem::create_directories(web_view_data_dir(platform), ec);
    if (ec) return make_error(os_error_text(ec));
    // Decide under the lock, on what the file holds then: another instance may have just made
    // the key, or replaced a damaged one, and its key must not be moved aside as damaged.
    auto lock = lock_for_update(path);
    if (!lock) return lock.error();
    if (auto existing = read_key(path)) return existing;
    if (is_damaged_key_file(path)) {
        if (auto moved = move_damaged_key_aside(platform, path); !moved) return moved.error();
    }
    std::vector<unsigned char> key(crypto_secretbox_KEYBYTES);
    crypto_secretbox_keygen(key.data());
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        int err = errno;
        sodium_memzero(key.data(), key.size());
        if (err == EEXIST) return read_key(path);  // made meanwhile by another instance
        return make_error(os_error_text(err));
    }
    ssize_t n = ::write(fd, key.data(), key.size());
    int err = errno;
    if (::fsync(fd) != 0 && n >= 0) { err = errno; n = -1; }
    ::close(fd);
    if (n != static_cast<ssize_t>(key.size())) {
        ::unlink(path.c_str());
        sodium_memzero(key.data(), key.size());
        return make_error(os_error_text(n < 0 ? err : EIO));
    }
    return key;
}

}  // namespace

std::string web_view_data_dir(const Platform& platform) {
    std::string base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        auto home = platform.profile_dir();
        base = (home ? *home : std::string(".")) + "/.local/share";
    }
    return base + "/com.fenwold.tobrisk";
}

bool is_protected_password(const std::string& stored) { return stored.starts_with(kMarker); }

Result<std::string> protect_password(const Platform& platform, const std::string& password) {
    if (!sodium_ready()) return make_error(os_error_text(EIO));
    auto key = load_or_create_key(platform);
    if (!key) return key.error();
    std::vector<unsigned char> box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + password.size());
    unsigned char* nonce = box.data();
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(box.data() + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(password.data()), password.size(),
                          nonce, key->data());
    sodium_memzero(key->data(), key->size());
    std::string b64(sodium_base64_ENCODED_LEN(box.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(b64.data(), b64.size(), box.data(), box.size(), sodium_base64_VARIANT_ORIGINAL);
    b64.resize(std::char_traits<char>::length(b64.c_str()));
    return std::string(kMarker) + b64;
}

std::optional<std::string> unprotect_password(const Platform& platform, const std::string& stored) {
    if (!is_protected_password(stored) || !sodium_ready()) return std::nullopt;
    std::string_view b64 = std::string_view(stored).substr(kMarker.size());
    std::vector<unsigned char> box(b64.size());
    size_t len = 0;
    if (sodium_base642bin(box.data(), box.size(), b64.data(), b64.size(), nullptr, &len, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        len < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) {
        return std::nullopt;
    }
    auto key = read_key(key_file_path(platform));
    if (!key) return std::nullopt;
    std::string plain(len - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
    int rc = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                        box.data() + crypto_secretbox_NONCEBYTES,
                                        len - crypto_secretbox_NONCEBYTES, box.data(), key->data());
    sodium_memzero(key->data(), key->size());
    if (rc != 0) return std::nullopt;
    return plain;
}

}  // namespace tobrisk
