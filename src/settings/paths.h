// The settings file and the database folder in the data folder, the normal form of project paths and timestamp text.
#pragma once

#include <string>
#include <string_view>

#include "common/platform.h"  // the data folder
#include "common/result.h"
#include "common/unicode_text.h"

namespace tobrisk {

/// "settings.json" in the data folder; it never moves with the database folder.
std::string settings_file_path(const Platform& platform);

/// Turns a chosen database file ("…/tobrisk.db", any letter case of "db") into its folder; the
/// data folder when the file has no parent. Every other path passes unchanged.
std::string resolve_database_folder(const Platform& platform, const std::string& path);

/// The database folder, resolved afresh from settings.json on every call; the data folder when
/// nothing usable is set. Creates and tests nothing; never fails.
std::string database_dir(const Platform& platform);

/// Trimmed of Unicode white space, then the real path when the file system can resolve it;
/// otherwise the trimmed text. Empty for a blank text.
std::string normalize_project_path(std::string_view path);

/// Whether two normalised project paths name the same project. Exact on Linux, where names
/// that differ in letter case are different files; a Windows build folds ASCII case here.
bool same_project_path(std::string_view a, std::string_view b);

/// The file name of a path, or "project.brevix" when it has none.
std::string project_display_name(std::string_view path);

/// Unix milliseconds as decimal text; "0" for a clock set before 1970.
std::string now_unix_millis_text(const Platform& platform);

inline constexpr const char* kDatabaseFileName = "tobrisk.db";
inline constexpr const char* kSettingsFileName = "settings.json";

}  // namespace tobrisk
