/*
 * Splits paths as plain text and creates missing folder chains. create_parent_folder feeds
 * parent_folder into create_folders, which rejects embedded NUL bytes before make_folders climbs
 * to an existing ancestor and creates the rest on the way back. Errors stay errno numbers until
 * create_folders turns them into text.
 */
#include "common/file_ops.h"

#include <sys/stat.h>

#include <cerrno>

#include "common/os_error.h"

namespace tobrisk {

std::string parent_folder(std::string_view path) {
    size_t end = path.size();
    while (end > 0 && path[end - 1] == '/') --end;  // "a/b/" names "a/b"
    if (end == 0) return {};                         // "" or only slashes: a root has no parent
    // The search starts inside the last component: for "a//b/" end is 4, the slash found is at 2,
    // and the loop below lowers parent_end to 1, giving "a".
    const size_t slash = path.rfind('/', end - 1);
    if (slash == std::string_view::npos) return {};  // a bare name lives in the current folder
    size_t parent_end = slash;
    while (parent_end > 0 && path[parent_end - 1] == '/') --parent_end;
    if (parent_end == 0) return "/";
    return std::string(path.substr(0, parent_end));
}

namespace {

bool is_folder(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int make_folders(const std::string& folder) {
    if (::mkdir(folder.c_str(), 0755) == 0) return 0;
    // Saved at once, because the stat in is_folder may overwrite errno.
    const int err = errno;
    // Looking at the result instead of testing for EEXIST accepts a link to a folder but not a
    // plain file.
    if (is_folder(folder)) return 0;
    if (err != ENOENT) return err;
    const std::string parent = parent_folder(folder);
    if (parent.empty() || parent == folder) return err;
    if (int parent_err = make_folders(parent)) return parent_err;
    if (::mkdir(folder.c_str(), 0755) == 0) return 0;
    const int retry_err = errno;
    // Another process may have created the folder since the first attempt, which counts as
    // success.
    return is_folder(folder) ? 0 : retry_err;
}

}  // namespace

Status create_folders(const std::string& folder) {
    // A bare file name has an empty parent, so there is nothing to create.
    if (folder.empty()) return ok_status();
    if (has_nul(folder)) return make_error(os_error_text(EINVAL));
    if (int err = make_folders(folder)) return make_error(os_error_text(err));
    return ok_status();
}

Status create_parent_folder(const std::string& path) { return create_folders(parent_folder(path)); }

bool has_nul(std::string_view path) { return path.find('\0') != std::string_view::npos; }

bool path_exists(const std::string& path) {
    if (path.empty() || has_nul(path)) return false;
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace tobrisk
