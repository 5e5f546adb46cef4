// The bodies of the fs_ command family: whole-file reads and writes, copy, move, delete,
// existence, opening paths and links, the Downloads folder, the log, the file dialogs and the
// thermal-model store. The dispatcher's rows for them are built in fs_commands.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/command.h"
#include "common/result.h"

namespace tobrisk {

class Platform;

using Bytes = std::vector<uint8_t>;

// Paths are used exactly as they arrive (no trimming, expansion or folder restriction); a
// relative path resolves against the current folder. Failures are the operating system's error
// text unless a fixed message is named.

/// Fails with "stream did not contain valid UTF-8" for a file that is not valid UTF-8.
Result<std::string> fs_read_text_file(const std::string& path);
Result<Bytes> fs_read_binary_file(const std::string& path);
/// Both writes create the missing parent folders, then replace the file through a temporary
/// file and a rename, so a failed write leaves the previous content whole.
Status fs_write_text_file(const std::string& path, std::string_view content);
Status fs_write_binary_file(const std::string& path, const Bytes& data);
/// "Source file does not exist" when the source is missing; replaces an existing destination
/// and keeps the source's permissions and modification time.
Status fs_copy_file(const std::string& source_path, const std::string& dest_path);
/// "Source file does not exist"; a rename, never a copy, so another file system fails.
Status fs_move_file(const std::string& source_path, const std::string& dest_path);
/// "File does not exist", "Path points to a directory, expected file".
Status fs_delete_file(const std::string& path);
bool fs_path_exists(const std::string& path);
/// The size in bytes of the file `path` names, links followed, read from its metadata alone so
/// a page can refuse a file too large to read before asking for its bytes. "Path points to a
/// directory, expected file" for a folder.
Result<uint64_t> fs_file_size(const std::string& path);
/// Trims white space; "Path is empty"; "http://" and "https://" links (lower case only) go to
/// the launcher as they are; anything else must exist ("Path does not exist") and goes as a
/// file:// address of its absolute path. Never through a shell.
Status fs_open_path(Platform& platform, const std::string& path);
/// "Folder does not exist"; a file passes too and opens with its program.
Status fs_open_folder(Platform& platform, const std::string& path);
/// "Unable to resolve Downloads directory"; the folder is neither created nor tested.
Result<std::string> fs_get_downloads_dir(const Platform& platform);
/// One line in "tobrisk.log" of the database folder, stamped with the platform's clock.
Status fs_append_log(const Platform& platform, std::string_view level, std::string_view message);
/// Stores `data` as "thermal-models/<cleaned name>" in the data folder and answers the path.
/// A cleaned name that is empty or only dots names a folder, not a file, and is refused.
Result<std::string> fs_save_thermal_model(const Platform& platform, std::string_view file_name,
                                          const Bytes& data);

/// A file dialog's answer: the chosen path, or nothing when cancelled; a path that is not valid
/// UTF-8 is refused with a text naming it (the page could not hand it back unchanged).
using ChosenPath = Result<std::optional<std::string>>;
ChosenPath fs_pick_emn_file(Platform& platform);
ChosenPath fs_pick_emp_file(Platform& platform);
/// An ODB++ job archive: zip, tgz or tar.gz.
ChosenPath fs_pick_odb_file(Platform& platform);
ChosenPath fs_pick_brevix_file(Platform& platform);
ChosenPath fs_pick_brevix_save_path(Platform& platform, const std::string& default_file_name);
ChosenPath fs_pick_excel_save_path(Platform& platform, const std::string& default_file_name);
ChosenPath fs_pick_png_save_path(Platform& platform, const std::string& default_file_name,
                                 const std::optional<std::string>& initial_dir);
ChosenPath fs_pick_step_save_path(Platform& platform, const std::string& default_file_name);

/// The file family's command rows.
std::vector<CommandRow> fs_command_rows();

}  // namespace tobrisk
