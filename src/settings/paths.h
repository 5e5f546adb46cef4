// The data folder and the database folder.
#pragma once

#include <string>

namespace tobrisk {

class Platform;

/// The profile folder joined with ".tobrisk" ("./.tobrisk" when there is no profile folder).
/// Creates nothing; never fails.
std::string app_data_dir(const Platform& platform);

/// The database folder, resolved afresh from settings.json on every call; the data folder when
/// nothing usable is set. Creates and tests nothing; never fails.
std::string database_dir(const Platform& platform);

inline constexpr const char* kDatabaseFileName = "tobrisk.db";

}  // namespace tobrisk
