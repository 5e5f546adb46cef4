// Protects the proxy password inside settings.json with a per-user key kept outside it.
#pragma once

#include <optional>
#include <string>

#include "common/result.h"

namespace tobrisk {

class Platform;

/// The web view's data folder: $XDG_DATA_HOME (when absolute, else ~/.local/share) joined with
/// "com.fenwold.tobrisk". The password key lives there, readable by the user only.
std::string web_view_data_dir(const Platform& platform);

/// The stored form of a non-empty password: a marked secretbox text under the user's key (made
/// on first use, mode 0600). Fails with the operating system's error text when the key cannot
/// be made or read; the password is then never written in clear.
Result<std::string> protect_password(const Platform& platform, const std::string& password);

/// Whether a stored password text is in the protected form.
bool is_protected_password(const std::string& stored);

/// The plain password of a protected text; nothing when it cannot be opened (another user's
/// key, a damaged text).
std::optional<std::string> unprotect_password(const Platform& platform, const std::string& stored);

}  // namespace tobrisk
