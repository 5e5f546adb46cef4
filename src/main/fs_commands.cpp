/*
 * Reads, writes, copies, moves, deletes and opens files by path, and ties these operations to
 * named commands. A command's row reads its arguments, calls the function of the same name and
 * turns the returned value into a reply. Text and binary writes check the path, create the parent
 * folder, follow a link at the destination and only then replace the file. Failures travel back as
 * values, either a fixed sentence or the system's own text. Nothing is kept between calls:
 * folders, clock and launcher come from the Platform passed in.
 */
#include "main/fs_commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <glib.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "common/atomic_file.h"
#include "common/command_table.h"
#include "common/file_ops.h"
#include "common/os_error.h"
#include "common/platform.h"
#include "common/unicode_text.h"
#include "common/utf8.h"
#include "main/log_file.h"
#include "settings/settings.h"

namespace tobrisk {
namespace {

Error os_error(int code) { return make_error(os_error_text(code)); }

// A write goes to the file a symbolic link points at, so the rename of the atomic write
// replaces that file instead of turning the link into a plain file.
std::string write_target(const std::string& path) {
    // lstat looks at the link itself, where stat would report its target and hide that there is a
    // link. A path that does not exist yet fails here and is returned as given, so a new file is
    // created under that name. A link that cannot be resolved also gives back the path unchanged.
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

Status write_whole_file(const std::string& path, std::string_view bytes) {
    // A std::string may hold a NUL, but c_str() ends there for the system: "a.txt\0b" would act on
    // "a.txt". Such a path is refused before anything is created on disk.
    if (has_nul(path)) return os_error(EINVAL);
    if (Status made = create_parent_folder(path); !made) return made;
    return write_file_atomic(write_target(path), bytes);
}

Result<std::string> read_file(const std::string& path) {
    if (has_nul(path)) return os_error(EINVAL);
    return read_whole_file(path);
}

// The file:// address of an existing path, made absolute first (the launcher takes no
// relative names).
Result<std::string> file_uri(const std::string& path) {
    // realpath needs a buffer of at least PATH_MAX bytes from its caller. It also follows links
    // and fails for a missing path, so the address names the real file.
    char resolved[PATH_MAX];
    if (!::realpath(path.c_str(), resolved)) return os_error(errno);
    GError* error = nullptr;
    gchar* uri = g_filename_to_uri(resolved, nullptr, &error);
    if (!uri) {
        std::string message = error ? error->message : "Invalid file name";
        if (error) g_error_free(error);
        return make_error(std::move(message));
    }
    std::string out(uri);
    g_free(uri);
    return out;
}

Status launch_path(Platform& platform, const std::string& path) {
    Result<std::string> uri = file_uri(path);
    // A path that cannot be resolved stops here with its own error, and the launcher is not
    // called.
    if (!uri) return uri.error();
    return platform.launch_uri(*uri);
}

}  // namespace

Result<std::string> fs_read_text_file(const std::string& path) {
    Result<std::string> bytes = read_file(path);
    if (!bytes) return bytes.error();
    // Bad bytes are refused, not replaced: text changed on reading would overwrite the original
    // content once it is saved back.
    if (!is_valid_utf8(*bytes)) return make_error("stream did not contain valid UTF-8");
    return bytes;
}

Result<Bytes> fs_read_binary_file(const std::string& path) {
    if (has_nul(path)) return os_error(EINVAL);
    return read_whole_file_bytes(path);
}

Status fs_write_text_file(const std::string& path, std::string_view content) {
    return write_whole_file(path, content);
}

Status fs_write_binary_file(const std::string& path, const Bytes& data) {
    // The view borrows the bytes of data and takes its length from size(), so zero bytes inside
    // are written too.
    return write_whole_file(path, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

Status fs_copy_file(const std::string& source_path, const std::string& dest_path) {
    // Taken before the source is read, since reading may itself move the access time that is later
    // put on the copy.
    struct stat source{};
    if (!path_exists(source_path) || ::stat(source_path.c_str(), &source) != 0) {
        return make_error("Source file does not exist");
    }
    if (has_nul(dest_path)) return os_error(EINVAL);
    if (Status made = create_parent_folder(dest_path); !made) return made;
    // The content is held in memory before the destination is written, so a copy onto the same
    // file does not lose it.
    Result<std::string> bytes = read_whole_file(source_path);
    if (!bytes) return bytes.error();
    // Resolved once, so the content, the permissions and the times all land on the same file, even
    // when dest_path is a link.
    const std::string target = write_target(dest_path);
    if (Status written = write_file_atomic(target, *bytes); !written) return written;
    // The copy carries the source's permissions and times, as the system's file copy does.
    ::chmod(target.c_str(), source.st_mode & 07777);
    // utimensat expects the access time first and the modification time second. The mask above
    // keeps the permission bits and drops the file type: 0100644 becomes 0644.
    const timespec times[2] = {source.st_atim, source.st_mtim};
    ::utimensat(AT_FDCWD, target.c_str(), times, 0);
    // The results of the two calls above are not checked: a file system that takes no permissions
    // or times still gets a successful copy.
    return ok_status();
}

Status fs_move_file(const std::string& source_path, const std::string& dest_path) {
    if (!path_exists(source_path)) return make_error("Source file does not exist");
    if (has_nul(dest_path)) return os_error(EINVAL);
    if (Status made = create_parent_folder(dest_path); !made) return made;
    // A single rename, so a file already at dest_path is replaced in one step. Links are not
    // followed: a source link is moved as a link, and a destination link is itself replaced.
    // Between two file systems rename fails with EXDEV, and the source stays where it was.
    if (::rename(source_path.c_str(), dest_path.c_str()) != 0) return os_error(errno);
    return ok_status();
}

Status fs_delete_file(const std::string& path) {
    struct stat st{};
    if (!path_exists(path) || ::stat(path.c_str(), &st) != 0) return make_error("File does not exist");
    // stat follows links, so a link to a folder is refused here as well, while unlink below
    // removes a link to a file and leaves its target.
    if (S_ISDIR(st.st_mode)) return make_error("Path points to a directory, expected file");
    if (::unlink(path.c_str()) != 0) return os_error(errno);
    return ok_status();
}

bool fs_path_exists(const std::string& path) { return path_exists(path); }

Result<uint64_t> fs_file_size(const std::string& path) {
    if (has_nul(path)) return os_error(EINVAL);
    struct stat st{};
    // Gives the size of a link's target. With no existence check before it, a missing path answers
    // with the system's text and not a fixed sentence.
    if (::stat(path.c_str(), &st) != 0) return os_error(errno);
    if (S_ISDIR(st.st_mode)) return make_error("Path points to a directory, expected file");
    return static_cast<uint64_t>(st.st_size);
}

Status fs_open_path(Platform& platform, const std::string& path) {
    // The trimmed text is used from here on, for links and for paths alike.
    const std::string trimmed = trim_white_space(path);
    if (trimmed.empty()) return make_error("Path is empty");
    // Only these two spellings are links; "HTTPS://…" or "javascript:…" must name a real path.
    if (trimmed.starts_with("http://") || trimmed.starts_with("https://")) {
        if (has_nul(trimmed)) return os_error(EINVAL);
        return platform.launch_uri(trimmed);
    }
    // file_uri would also fail on a missing path, but with the system's text; this check gives the
    // fixed sentence.
    if (!path_exists(trimmed)) return make_error("Path does not exist");
    return launch_path(platform, trimmed);
}

Status fs_open_folder(Platform& platform, const std::string& path) {
    if (!path_exists(path)) return make_error("Folder does not exist");
    return launch_path(platform, path);
}

Result<std::string> fs_get_downloads_dir(const Platform& platform) {
    Result<std::string> folder = platform.downloads_dir();
    // A failed lookup and an empty answer give the same message; the order matters, as folder may
    // be read only when it holds a value.
    if (!folder || folder->empty()) return make_error("Unable to resolve Downloads directory");
    // A path on Linux may be any bytes, but the reply is JSON text, so bytes that are not UTF-8
    // are replaced.
    return utf8_lossy(*folder);
}

Status fs_append_log(const Platform& platform, std::string_view level, std::string_view message) {
    // Resolved on every call: after the database folder moves, the next line goes there.
    return append_log_line(database_dir(platform), platform.now_ms(), level, message);
}

Result<std::string> fs_save_thermal_model(const Platform& platform, std::string_view file_name,
                                          const Bytes& data) {
    const std::string folder = app_data_dir(platform) + "/thermal-models";
    if (Status made = create_folders(folder); !made) return made.error();
    // The dot check below must see the sanitized name, because that is the one joined to the
    // folder.
    const std::string name = sanitize_file_name(file_name);
    // "", "." and ".." name the folder or its parent; more dots are hidden names on this system
    // but a folder elsewhere. None of them is a model file.
    if (name.find_first_not_of('.') == std::string::npos) return os_error(EISDIR);
    const std::string path = folder + "/" + name;
    // Written straight to path without write_target, so a link under this name is replaced and not
    // followed.
    Status written = write_file_atomic(path, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    if (!written) return written.error();
    return utf8_lossy(path);
}

// The rows: each reads its arguments in the table's order, runs its body and answers.
namespace {

// Keeps "no path" (null) apart from an empty string, which stays a JSON string.
OrderedJson text_or_null_json(const std::optional<std::string>& text) {
    return text ? OrderedJson(*text) : OrderedJson(nullptr);
}

OrderedJson text_json(const std::string& text) { return OrderedJson(text); }

}  // namespace

// A row is the command's name, its handler and, where given, the flag that runs it on a worker.
// The handlers capture nothing and reach the platform only through the context they are handed.
std::vector<CommandRow> fs_command_rows() {
    return {
        {"fs_read_text_file",
         [](const CommandArgs& a, CommandContext&) { return reply_from(fs_read_text_file(a.text("path")), text_json); }},
        {"fs_read_binary_file",
         [](const CommandArgs& a, CommandContext&) { return bytes_reply(fs_read_binary_file(a.text("path")), a); }},
        {"fs_write_text_file",
         [](const CommandArgs& a, CommandContext&) {
             // Read into locals because C++ does not fix the order in which a call's arguments are
             // evaluated; written inside the call, content could be read before path.
             std::string path = a.text("path");
             std::string content = a.text("content");
             return reply_from(fs_write_text_file(path, content));
         },
         // The project's autosave is megabytes: the window keeps answering while it is read and written.
         /*on_worker=*/true},
        {"fs_write_binary_file",
         [](const CommandArgs& a, CommandContext&) {
             // Like the text write, this worker handler leaves its context unused, so the platform
             // is not touched from there.
             std::string path = a.text("path");
             Bytes data = a.bytes("data");
             return reply_from(fs_write_binary_file(path, data));
         },
         /*on_worker=*/true},
        {"fs_copy_file",
         [](const CommandArgs& a, CommandContext&) {
             std::string source = a.text("sourcePath");
             std::string dest = a.text("destPath");
             return reply_from(fs_copy_file(source, dest));
         }},
        {"fs_move_file",
         [](const CommandArgs& a, CommandContext&) {
             std::string source = a.text("sourcePath");
             std::string dest = a.text("destPath");
             return reply_from(fs_move_file(source, dest));
         }},
        {"fs_delete_file",
         [](const CommandArgs& a, CommandContext&) { return reply_from(fs_delete_file(a.text("path"))); }},
        {"fs_path_exists",
         [](const CommandArgs& a, CommandContext&) {
             // The answer is a plain bool with no error to pass on, so it is wrapped as a success
             // directly.
             return CommandReply::success(fs_path_exists(a.text("path")));
         }},
        {"fs_file_size",
         [](const CommandArgs& a, CommandContext&) {
             return reply_from(fs_file_size(a.text("path")), [](uint64_t size) { return OrderedJson(size); });
         }},
        {"fs_open_path",
         [](const CommandArgs& a, CommandContext& ctx) { return reply_from(fs_open_path(ctx.platform, a.text("path"))); }},
        {"fs_open_folder",
         [](const CommandArgs& a, CommandContext& ctx) {
             return reply_from(fs_open_folder(ctx.platform, a.text("path")));
         }},
        {"fs_get_downloads_dir",
         [](const CommandArgs&, CommandContext& ctx) { return reply_from(fs_get_downloads_dir(ctx.platform), text_json); }},
        {"fs_append_log",
         [](const CommandArgs& a, CommandContext& ctx) {
             std::string level = a.text("level");
             std::string message = a.text("message");
             return reply_from(fs_append_log(ctx.platform, level, message));
         }},
        {"fs_save_thermal_model",
         [](const CommandArgs& a, CommandContext& ctx) {
             std::string file_name = a.text("fileName");
             Bytes data = a.bytes("data");
             return reply_from(fs_save_thermal_model(ctx.platform, file_name, data), text_json);
         }},
        {"fs_pick_emn_file",
         [](const CommandArgs&, CommandContext& ctx) {
             // A picker that returns no path is answered with null as a success, not as an error;
             // the other pick rows do the same.
             return reply_from(fs_pick_emn_file(ctx.platform), text_or_null_json);
         }},
        {"fs_pick_emp_file",
         [](const CommandArgs&, CommandContext& ctx) {
             return reply_from(fs_pick_emp_file(ctx.platform), text_or_null_json);
         }},
        {"fs_pick_odb_file",
         [](const CommandArgs&, CommandContext& ctx) {
             return reply_from(fs_pick_odb_file(ctx.platform), text_or_null_json);
         }},
        {"fs_pick_brevix_file",
         [](const CommandArgs&, CommandContext& ctx) {
             return reply_from(fs_pick_brevix_file(ctx.platform), text_or_null_json);
         }},
        {"fs_pick_brevix_save_path",
         [](const CommandArgs& a, CommandContext& ctx) {
             // With one argument there is no reading order to keep, so it is read inside the call.
             return reply_from(fs_pick_brevix_save_path(ctx.platform, a.text("defaultFileName")), text_or_null_json);
         }},
        {"fs_pick_excel_save_path",
         [](const CommandArgs& a, CommandContext& ctx) {
             return reply_from(fs_pick_excel_save_path(ctx.platform, a.text("defaultFileName")), text_or_null_json);
         }},
        {"fs_pick_png_save_path",
         [](const CommandArgs& a, CommandContext& ctx) {
             std::string default_file_name = a.text("defaultFileName");
             // The start folder is optional: a null reaches the picker as an empty optional, not
             // as an empty path.
             std::optional<std::string> initial_dir = a.text_or_null("initialDir");
             return reply_from(fs_pick_png_save_path(ctx.platform, default_file_name, initial_dir), text_or_null_json);
         }},
        {"fs_pick_step_save_path",
         [](const CommandArgs& a, CommandContext& ctx) {
             return reply_from(fs_pick_step_save_path(ctx.platform, a.text("defaultFileName")), text_or_null_json);
         }},
    };
}

}  // namespace tobrisk
