/*
 * Finds the profile, data and Downloads folders from the environment, the password database and
 * the XDG settings. The data folder and downloads_dir ask the virtual profile_dir for the home
 * folder, so an override of it reaches both. app_data_dir only builds a path, while
 * make_app_data_dir touches the disk.
 */
#include "common/platform.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "common/atomic_file.h"
#include "common/os_error.h"

namespace tobrisk {

std::optional<std::string> system_profile_dir() {
    // An empty HOME counts as unset and falls through to the password database.
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home);
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir) {
        // getpwuid returns storage that later calls may overwrite, so the text is copied out here.
        return std::string(pw->pw_dir);
    }
    return std::nullopt;
}

std::optional<std::string> Platform::profile_dir() const { return system_profile_dir(); }

int64_t Platform::now_ms() const { return unix_millis_now(); }

std::string app_data_dir(const Platform& platform) {
    const std::string home = platform.profile_dir().value_or(".");
    // A home of "/" gives "/.tobrisk" without a doubled slash. The empty test comes first because
    // back() needs at least one character.
    return home + (!home.empty() && home.back() == '/' ? "" : "/") + ".tobrisk";
}

Status make_app_data_dir(const Platform& platform) {
    std::error_code ec;
    std::filesystem::create_directories(app_data_dir(platform), ec);
    if (ec) return make_error(os_error_text(ec));
    return ok_status();
}

namespace {

// Reads XDG_DOWNLOAD_DIR from user-dirs.dirs, the file xdg-user-dirs keeps; "$HOME" expands.
std::optional<std::string> xdg_download_dir(const std::string& home) {
    std::string config;
    if (const char* c = std::getenv("XDG_CONFIG_HOME"); c && *c) config = c;
    else config = home + "/.config";
    std::ifstream in(config + "/user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
        const std::string key = "XDG_DOWNLOAD_DIR=";
        // The key must start the line, so commented-out entries are skipped. The first match
        // decides, since every path below returns.
        if (line.rfind(key, 0) != 0) continue;
        std::string value = line.substr(key.size());
        // The size test keeps a lone quotation mark from counting as both the opening and the
        // closing one.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        // "$HOME" is five characters long: with home "/home/a", "$HOME/Files" becomes
        // "/home/a/Files".
        if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
        // A relative or empty value is ignored, and downloads_dir then uses its default.
        if (value.empty() || value[0] != '/') return std::nullopt;
        // xdg-user-dirs points an unset folder at $HOME itself: that is no Downloads folder.
        if (value == home || value == home + "/") return std::nullopt;
        return value;
    }
    return std::nullopt;
}

}  // namespace

Result<std::string> Platform::downloads_dir() const {
    auto home = profile_dir();
    if (!home) return make_error(os_error_text(ENOENT));
    // Neither answer is checked for existence, so the returned folder may be missing.
    if (auto xdg = xdg_download_dir(*home)) return *xdg;
    return *home + "/Downloads";
}

}  // namespace tobrisk
