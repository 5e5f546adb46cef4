// The seams through which command bodies reach the machine: known folders, the clock, file
// dialogs and the launcher. The desktop host, the test host and unit tests each supply their own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"

namespace tobrisk {

/// One named filter of a file dialog; extensions without the dot, matched in any letter case.
struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;
};

struct FileDialogRequest {
    enum class Kind { Open, Save };
    Kind kind = Kind::Open;
    std::string title;
    FileFilter filter;
    std::string default_file_name;  // save dialogs only; empty for none
    std::string start_folder;       // empty for the dialog's own choice
};

class Platform {
public:
    virtual ~Platform() = default;

    /// The user's profile folder, or nothing when the system knows none.
    virtual std::optional<std::string> profile_dir() const;
    /// The Downloads folder: the XDG download folder, else ~/Downloads. Fails with the OS text.
    virtual Result<std::string> downloads_dir() const;
    /// Unix milliseconds.
    virtual int64_t now_ms() const;
    /// Shows a file dialog and waits; the chosen path, or nothing when cancelled.
    virtual std::optional<std::string> pick_file(const FileDialogRequest& request) = 0;
    /// Opens a file:// or http(s):// address with its program, without waiting and without a shell.
    virtual Status launch_uri(const std::string& uri) = 0;
};

/// The profile folder of the process: $HOME, else the password database.
std::optional<std::string> system_profile_dir();

/// The profile folder joined with ".tobrisk" ("./.tobrisk" when there is no profile folder).
/// Creates nothing; never fails.
std::string app_data_dir(const Platform& platform);

/// Creates the data folder (and the folders above it) when missing. Fails with the operating
/// system's error text.
Status make_app_data_dir(const Platform& platform);

}  // namespace tobrisk
